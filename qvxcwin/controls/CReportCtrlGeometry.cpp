/*
 * Works out in integers where the parts of a cell go and how a text breaks into lines, without
 * touching a device context. The methods keep no state and do not call each other; the caller
 * draws from the values returned. Right and bottom edges are x + width and y + height, one past
 * the last pixel.
 */
#include "qvxcwin/controls/CReportCtrlGeometry.h"

#include <wx/arrstr.h>
#include <wx/defs.h>

#include "qvxcwin/controls/CFlatHeaderCtrlTypes.h"


CReportCtrlGeometry::TreeButton CReportCtrlGeometry::TreeButtonAt(const wxRect& rect, bool expanded) {
    TreeButton b;
    const int l = rect.x;
    const int t = rect.y;
    const int r = rect.x + rect.width;
    const int bottom = rect.y + rect.height;
    if (r < l) {
        b.right = r;
        return b;
    }
    // The centre of a square as wide as the row is high. With x 10, y 20 and height 17 this gives
    // 37 / 2 = 18 across and 57 / 2 = 28 down, so the box starts at 14, 24 and right becomes 27.
    const int x = (2 * l + bottom - t) / 2;
    const int y = (t + bottom) / 2;
    b.drawn = true;
    b.box = wxRect(x - 4, y - 4, 9, 9);
    b.inside = b.box;
    b.inside.Deflate(1);
    b.minusFrom = {x - 2, y};
    b.minusTo = {x + 3, y};
    b.bar = !expanded;
    b.barFrom = {x, y - 2};
    b.barTo = {x, y + 3};
    b.right = l + bottom - t;
    return b;
}

CReportCtrlGeometry::CheckLook CReportCtrlGeometry::CheckLookOf(int value) {
    CheckLook look;
    if (value < 0 || value > 7) return look;
    look.radio = value >= 4;
    // Value 6 is a radio button, unchecked (bit 0 clear) and crossed out (bit 1 set).
    look.checked = (value & 1) != 0;
    look.crossed = (value & 2) != 0;
    return look;
}

wxRect CReportCtrlGeometry::CheckFrame(const wxRect& rect, const wxSize& check) {
    const int t = rect.y;
    const int b = rect.y + rect.height;
    return wxRect(rect.x, (t + b) / 2 - check.y / 2, check.x, check.y);
}

std::vector<CReportCtrlGeometry::Line> CReportCtrlGeometry::CrossLines(const wxRect& frame, bool radio) {
    wxRect d = frame;
    d.Deflate(1);
    if (radio) d.x += 1;
    const int l = d.x;
    const int t = d.y;
    const int r = d.x + d.width;
    const int b = d.y + d.height;
    return {{{l, t}, {r - 1, b - 1}}, {{r - 1, t}, {l, b}}};
}

wxPoint CReportCtrlGeometry::ImageOrigin(const wxRect& rect, const wxSize& image, bool atLeft) {
    const int l = rect.x;
    const int r = rect.x + rect.width;
    const int t = rect.y;
    const int b = rect.y + rect.height;
    const int x = atLeft ? l : (l + r) / 2 - image.x / 2 + 1;
    return {x, (t + b) / 2 - image.y / 2 + 1};
}

wxPoint CReportCtrlGeometry::CheckImageOrigin(const wxRect& rect, const wxSize& check) {
    return {rect.x, (rect.y + rect.y + rect.height) / 2 - check.y / 2 + 1};
}

bool CReportCtrlGeometry::TextAlignment(uint32_t format, int& alignment) {
    switch (format & HDF_JUSTIFYMASK) {
    case HDF_RIGHT: alignment = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL; return true;
    case HDF_CENTER: alignment = wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL; return true;
    case HDF_LEFT: alignment = wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL; return true;
    // Leaves alignment unwritten, so the caller may use it only after true.
    default: return false;
    }
    return false;
}

wxPoint CReportCtrlGeometry::FirstTile(const wxRect& area, int hPos, const wxSize& tile) {
    if (tile.x <= 0 || tile.y <= 0) return area.GetTopLeft();
    const int left = area.x;
    const int top = area.y;
    // The % of C++ keeps the sign of a, so the second step brings a negative sum into 0 to m - 1.
    // With area x 5, hPos 30 and tile width 16 the tile starts at 5 - 3 = 2.
    auto mod = [](int a, int m) { return ((a % m) + m) % m; };
    return {left - mod(hPos + left, tile.x), top - mod(top, tile.y)};
}

int CReportCtrlGeometry::PaletteSize(int colours, int bitmapDepth) {
    long long n = colours;
    // Capped so that a large depth cannot overflow the shift. 20 colours with depth 4 give 36;
    // with depth 8 the sum 276 is over 256 and becomes -1.
    if (bitmapDepth > 0) n += bitmapDepth >= 31 ? (1LL << 31) : (1LL << bitmapDepth);
    if (n == 0) return 0;
    if (n > 256) return -1;
    return static_cast<int>(n);
}

std::vector<wxString> CReportCtrlGeometry::WrapText(const wxString& text, int width,
                                                    const std::function<int(const wxString&)>& measure) {
    std::vector<wxString> lines;
    wxString expanded;
    for (wxChar c : text) {
        if (c == '\t') expanded += "        ";
        else if (c != '\r') expanded += c;
    }
    // The null escape character turns off wxSplit's escaping, so a backslash before a line break
    // stays text.
    for (const wxString& paragraph : wxSplit(expanded, '\n', '\0')) {
        wxString line;
        size_t pos = 0;
        bool any = false;
        while (pos <= paragraph.length()) {
            // The next word with the blanks before it.
            size_t end = pos;
            while (end < paragraph.length() && paragraph[end] == ' ') ++end;
            while (end < paragraph.length() && paragraph[end] != ' ') ++end;
            const wxString word = paragraph.Mid(pos, end - pos);
            if (!any) {
                // The first word is taken unmeasured, which keeps the paragraph's indent and lets
                // an overlong word through.
                line = word;
                any = true;
            } else if (measure(line + word) <= width) {
                line += word;
            } else {
                lines.push_back(line);
                // The blanks at the break are dropped: at one unit per character, "aa bb cc" in
                // width 5 gives "aa bb" and "cc".
                line = word.Strip(wxString::leading);
            }
            if (end >= paragraph.length()) break;
            pos = end;
        }
        lines.push_back(line);
    }
    // An empty text still counts as one line.
    if (lines.empty()) lines.emplace_back();
    return lines;
}
