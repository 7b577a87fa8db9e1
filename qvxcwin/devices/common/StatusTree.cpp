/*
 * Wraps values of a status record as tree cells, with the on/off wording from the string table and
 * fixed-point numbers and times from the shared formatters.
 */
#include "qvxcwin/devices/common/StatusTree.h"

#include "qvxcwin/controls/TextFormat.h"

TreeValue TreeText(const wxString &text) { return TreeValue{text}; }

TreeValue TreeInt(long long value) { return TreeValue{wxString::Format("%lld", value)}; }

TreeValue TreeOnOff(bool on) { return TreeValue{LoadString(on ? 63 : 64)}; }

TreeValue TreeOnOffSignal(bool on) { return TreeValue{LoadString(on ? 61 : 62)}; }

// With the decimal separator of the options, as the page's fixed-point rows.
TreeValue TreeFixed(int32_t value, unsigned decimals, const char *unit) {
    return TreeValue{FormatFixedPoint(value, decimals, unit, 0)};
}

wxString TreeOneLine(wxString text) {
    text.Replace("\r", "");
    text.Replace("\n", " ");
    return text;
}

TreeValue TreeDateTime(int64_t time) {
    wxString text;
    FormatDateTime(text, time, true);
    return TreeValue{text};
}

TreeValue TreeRemarks(const wxString &lines) {
    TreeValue v{TreeOneLine(lines)};
    // Tested after the line breaks are gone: remarks of carriage returns alone stay uncoloured,
    // while a single "\n" has become a blank and still turns red.
    v.red = !v.text.empty();
    return v;
}
