/*
 * Formats record values as tree cells and works out which stretch of time a log's graph covers.
 */
#include "qvxcwin/devices/common/StatusTree.h"
#include "qvxcwin/devices/common/StatusValues.h"

#include "common/cstr.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/res/Cp1250.h"

TreeValue TreeText(const wxString &text) { return TreeValue{text}; }

TreeValue TreeInt(long long value) { return TreeValue{wxString::Format("%lld", value)}; }

// With the decimal separator of the options, as the page's fixed-point rows.
TreeValue TreeFixed(int32_t value, unsigned decimals, const char *unit) {
    return TreeValue{FormatFixedPoint(value, decimals, unit, 0)};
}

TreeValue TreeOnOff(bool on) { return TreeValue{LoadString(on ? 63 : 64)}; }

TreeValue TreeDateTime(int64_t time) {
    wxString text;
    FormatDateTime(text, time, true);
    return TreeValue{text};
}

wxString TreeOneLine(wxString text) {
    text.Replace("\r", "");
    text.Replace("\n", " ");
    return text;
}

ValueGraphSpan LogGraphSpan(int64_t first, int64_t last, int64_t now) {
    // A time of 0 or less counts as unknown: the start falls back to an hour before now, the end
    // to now.
    ValueGraphSpan span{first > 0 ? first : now - 3600, last > 0 ? last : now};
    // A log of a single moment, 1000 to 1000, becomes 1000 to 1060, so the span has a width.
    if (span.to == span.from) span.to = span.from + 60;
    return span;
}
