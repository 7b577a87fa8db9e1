#include "qvxcwin/devices/common/StatusTree.h"

#include "common/cstr.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/res/Cp1250.h"

TreeValue TreeText(const wxString &text) { return TreeValue{text}; }

TreeValue TreeInt(long long value) { return TreeValue{wxString::Format("%lld", value)}; }

TreeValue TreeOnOff(bool on) { return TreeValue{LoadString(on ? 63 : 64)}; }

TreeValue TreeOnOffSignal(bool on) { return TreeValue{LoadString(on ? 61 : 62)}; }

TreeValue TreeFixed(int32_t value, unsigned decimals, const char *unit) {
    char text[256];
    cstr_format_fixed(text, sizeof text, value, decimals, unit, 0);
    return TreeValue{FromCp1250(text)};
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
    v.red = !v.text.empty();
    return v;
}
