// Where the report control draws the parts of a cell: tree buttons, check
// boxes and their red cross, images, text alignment, the tiles of the
// background bitmap, the palette size and word wrapping. Plain arithmetic,
// so tests check it without a display.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

class CReportCtrlGeometry {
public:
    // The 9 x 9 button of a tree row in the square of one row height that
    // starts at rect's left; the signs are GDI lines (end point excluded).
    struct TreeButton {
        bool drawn = false;
        wxRect box;
        wxRect inside;
        wxPoint minusFrom, minusTo;
        bool bar = false;  // the vertical stroke of the plus
        wxPoint barFrom, barTo;
        int right = 0;  // right end of the button square
    };
    static TreeButton TreeButtonAt(const wxRect& rect, bool expanded);

    // A check value's look: 0 box, 1 checked, 2 crossed out, 3 checked and
    // crossed out, 4 to 7 the same as radio buttons, anything else a box.
    struct CheckLook {
        bool radio = false;
        bool checked = false;
        bool crossed = false;
    };
    static CheckLook CheckLookOf(int value);
    // The frame of a check box of the size at the rect's left, centred
    // vertically.
    static wxRect CheckFrame(const wxRect& rect, const wxSize& check);
    // The two strokes of the red cross over a frame (end points excluded).
    struct Line {
        wxPoint from;
        wxPoint to;
    };
    static std::vector<Line> CrossLines(const wxRect& frame, bool radio);

    // Top left of an image in the rect: at the left when the cell also has
    // text, a text colour or a check box, else centred.
    static wxPoint ImageOrigin(const wxRect& rect, const wxSize& image, bool atLeft);
    // Top left of a check list image in the rect.
    static wxPoint CheckImageOrigin(const wxRect& rect, const wxSize& check);

    // A cell text's alignment from the column format: wx alignment flags
    // (centred vertically), or false for format 3 (the text is not drawn).
    static bool TextAlignment(uint32_t format, int& alignment);

    // The first tile of the background bitmap for the area (already cut to
    // the rows area) with the horizontal scroll position: the tiles move
    // with the view.
    static wxPoint FirstTile(const wxRect& area, int hPos, const wxSize& tile);

    // Entries of the palette for the colour table and a bitmap of the depth
    // (0: none): 0 for no palette, -1 for a halftone palette.
    static int PaletteSize(int colours, int bitmapDepth);

    // Lines of a text broken at blanks to fit the width (a word wider than
    // the width keeps its own line); tabs count as runs of blanks and
    // line breaks in the text are kept.
    static std::vector<wxString> WrapText(const wxString& text, int width,
                                          const std::function<int(const wxString&)>& measure);
};
