// Records, codes and styles of the report control.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxDC;
class wxWindow;

// ReportItemInfo::mask: the fields a call gives or asks for.
inline constexpr uint32_t RCIF_TEXT = 0x1;
inline constexpr uint32_t RCIF_TEXTCOLOR = 0x2;
inline constexpr uint32_t RCIF_IMAGE = 0x4;
inline constexpr uint32_t RCIF_CHECK = 0x8;
inline constexpr uint32_t RCIF_BKCOLOR = 0x10;
inline constexpr uint32_t RCIF_PREVIEW = 0x20;
inline constexpr uint32_t RCIF_STATE = 0x40;
inline constexpr uint32_t RCIF_PARAM = 0x80;
inline constexpr uint32_t RCIF_INDENT = 0x100;
inline constexpr uint32_t RCIF_OVERLAY = 0x200;

// Item states.
inline constexpr uint32_t RCIS_FOCUSED = 0x1;
inline constexpr uint32_t RCIS_SELECTED = 0x2;
inline constexpr uint32_t RCIS_BOLD = 0x4;
inline constexpr uint32_t RCIS_READONLY = 0x8;
inline constexpr uint32_t RCIS_CUSTOMDRAW = 0x10;
inline constexpr uint32_t RCIS_COLLAPSED = 0x20;
inline constexpr uint32_t RCIS_EXPANDED = 0x40;
inline constexpr uint32_t RCIS_BLEND25 = 0x80;
inline constexpr uint32_t RCIS_BLEND50 = 0x100;
inline constexpr uint32_t RCIS_HIDDEN = 0x200;

// Control styles, kept in the control's style word.
inline constexpr uint32_t RCS_SINGLESELECT = 0x1;
inline constexpr uint32_t RCS_SHOWSELALWAYS = 0x2;
inline constexpr uint32_t RCS_STRIPES = 0x8;
inline constexpr uint32_t RCS_HGRID = 0x10;
inline constexpr uint32_t RCS_VGRID = 0x20;
inline constexpr uint32_t RCS_NOHEADER = 0x40;
inline constexpr uint32_t RCS_NOSORT = 0x80;
inline constexpr uint32_t RCS_NOHIGHLIGHT = 0x100;
inline constexpr uint32_t RCS_NEWITEMROW = 0x200;
inline constexpr uint32_t RCS_FILLGRID = 0x400;
inline constexpr uint32_t RCS_VIRTUAL = 0x800;
inline constexpr uint32_t RCS_CELLFOCUS = 0x1000;
inline constexpr uint32_t RCS_TIPS = 0x2000;
inline constexpr uint32_t RCS_TREE = 0x4000;
inline constexpr uint32_t RCS_TREEITEMS = 0x8000;

// Window style bits the style word also records (the high 16 bits).
inline constexpr uint32_t RCS_WS_TABSTOP = 0x00010000;
inline constexpr uint32_t RCS_WS_HSCROLL = 0x00100000;
inline constexpr uint32_t RCS_WS_VSCROLL = 0x00200000;
inline constexpr uint32_t RCS_WS_BORDER = 0x00800000;  // sunken edge
inline constexpr uint32_t RCS_WS_DISABLED = 0x08000000;  // face-coloured background
inline constexpr uint32_t RCS_WS_VISIBLE = 0x10000000;
inline constexpr uint32_t RCS_WS_CHILD = 0x40000000;

// Column format bits beyond the header's (bits 16 to 23 are the header
// item's FHI_ style byte: FHI_TOOLTIP << 16, FHI_FIXED_WIDTH << 16).
inline constexpr uint32_t RCF_IMAGESPACE = 0x1000000;
inline constexpr uint32_t RCF_CHECKSPACE = 0x2000000;
inline constexpr uint32_t RCF_NOFOCUS = 0x4000000;

// SetProperty codes.
inline constexpr int RCP_CELLMARGIN = 1;
inline constexpr int RCP_CHECKSIZE = 2;
inline constexpr int RCP_NOITEMSTEXT = 3;
inline constexpr int RCP_GRIDSTYLE = 4;
inline constexpr int RCP_TOOLTIPFORMAT = 5;
inline constexpr int RCP_NOTIFYMASK = 6;
inline constexpr int RCP_ITEMCACHE = 7;
inline constexpr int RCP_SEPARATOR = 8;
inline constexpr int RCP_PREVIEW = 9;
inline constexpr int RCP_HSCROLL = 10;
inline constexpr int RCP_CHECKSTYLE = 11;
inline constexpr int RCP_IMAGESTYLE = 12;
inline constexpr int RCP_BLENDCOLOR = 13;
inline constexpr int RCP_COPYSEPARATOR = 14;
inline constexpr int RCP_TREEINDENTTEXT = 15;

// Grid pen styles and check box looks, as stored.
enum class ReportGridStyle { Dot, Dash, Solid };
enum class ReportCheckStyle { Flat, Mono, ThreeD };

// Notification codes; bit n of the notification mask enables -2048 - n.
inline constexpr int RCN_DRAWPREVIEW = -2048;
inline constexpr int RCN_LBUTTONDOWN = -2049;
inline constexpr int RCN_LBUTTONDBLCLK = -2050;
inline constexpr int RCN_ITEMCHANGING = -2051;
inline constexpr int RCN_ITEMCHANGED = -2052;
inline constexpr int RCN_COLUMNCLICK = -2053;
inline constexpr int RCN_COLUMNCHANGED = -2054;
inline constexpr int RCN_ITEMDELETED = -2055;
inline constexpr int RCN_GETDISPINFO = -2056;
inline constexpr int RCN_BEGINEDIT = -2057;
inline constexpr int RCN_ENDEDIT = -2058;
inline constexpr int RCN_KEYDOWN = -2059;
inline constexpr int RCN_DIVIDERDBLCLK = -2060;
inline constexpr int RCN_RBUTTONDOWN = -2061;
inline constexpr int RCN_EDITBUTTON = -2062;
inline constexpr int RCN_CUSTOMDRAW = -2063;
inline constexpr int RCN_ITEMEXPANDING = -2064;
inline constexpr int RCN_ITEMEXPANDED = -2065;
inline constexpr int RCN_COLUMNRCLICK = -2066;
inline constexpr int RCN_FIRST = RCN_DRAWPREVIEW;
inline constexpr int RCN_LAST = RCN_COLUMNRCLICK;
inline constexpr uint32_t ReportNotifyBit(int code) { return 1u << ((-code) & 31); }

// Header control id inside the report control.
inline constexpr int kReportHeaderId = 2885;

// Tree navigation codes (GetNextTreeItem).
inline constexpr int RCGN_TOP = 0;
inline constexpr int RCGN_NEXT = 1;
inline constexpr int RCGN_PREVIOUS = 2;
inline constexpr int RCGN_PARENT = 3;
inline constexpr int RCGN_CHILD = 4;
inline constexpr int RCGN_FOCUS = 5;

// Find flags (ReportFindInfo::flags).
inline constexpr uint32_t RCFI_TEXT = 0x1;
inline constexpr uint32_t RCFI_PARTIAL = 0x2;
inline constexpr uint32_t RCFI_IMAGE = 0x4;
inline constexpr uint32_t RCFI_CHECK = 0x8;
inline constexpr uint32_t RCFI_PARAM = 0x10;
inline constexpr uint32_t RCFI_WRAP = 0x100;
inline constexpr uint32_t RCFI_BACKWARD = 0x200;

// Cell parts of GetItemRect.
inline constexpr int RCIR_BOUNDS = 0;
inline constexpr int RCIR_IMAGE = 1;
inline constexpr int RCIR_CHECK = 2;
inline constexpr int RCIR_TEXT = 3;
inline constexpr int RCIR_SPANTEXT = 4;

// Hit-test flags (ReportHitTestInfo::flags).
inline constexpr uint32_t RCHT_NOWHERE = 0x1;
inline constexpr uint32_t RCHT_ONIMAGE = 0x2;
inline constexpr uint32_t RCHT_ONCHECK = 0x4;
inline constexpr uint32_t RCHT_ONTEXT = 0x8;
inline constexpr uint32_t RCHT_ONPREVIEW = 0x10;
inline constexpr uint32_t RCHT_ONTREEBUTTON = 0x20;
inline constexpr uint32_t RCHT_ONNEWITEMROW = 0x40;
inline constexpr uint32_t RCHT_ABOVE = 0x100;
inline constexpr uint32_t RCHT_BELOW = 0x200;
inline constexpr uint32_t RCHT_TORIGHT = 0x400;
inline constexpr uint32_t RCHT_TOLEFT = 0x800;

// Scroll requests of the two bars (bar 0 horizontal, 1 vertical).
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINELEFT = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_LINERIGHT = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGELEFT = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_PAGERIGHT = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_LEFT = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_RIGHT = 7;
inline constexpr int SB_ENDSCROLL = 8;

// Keys that end an in-place edit, as the edit record's key carries them.
inline constexpr unsigned kReportKeyTab = 9;
inline constexpr unsigned kReportKeyEnter = 13;
inline constexpr unsigned kReportKeyEscape = 27;
// Start key of an edit begun by the mouse.
inline constexpr unsigned kReportStartMouse = 1;

// One node of the item tree; the control owns it.
struct ReportTreeNode {
    ReportTreeNode* parent = nullptr;
    ReportTreeNode* firstChild = nullptr;
    ReportTreeNode* nextSibling = nullptr;
    int item = -2;
    int span = -1;  // column shown across the row, -1 none
    bool expanded = false;
    int level = 0;
    // Kept so that appending a child does not walk the siblings.
    ReportTreeNode* lastChild = nullptr;
};

// Handles that stand for the root and for insert positions wherever a node
// is taken.
inline ReportTreeNode* const RCTI_ROOT = reinterpret_cast<ReportTreeNode*>(static_cast<intptr_t>(-65536));
inline ReportTreeNode* const RCTI_FIRST = reinterpret_cast<ReportTreeNode*>(static_cast<intptr_t>(-65535));
inline ReportTreeNode* const RCTI_LAST = reinterpret_cast<ReportTreeNode*>(static_cast<intptr_t>(-65534));
inline ReportTreeNode* const RCTI_SORT = reinterpret_cast<ReportTreeNode*>(static_cast<intptr_t>(-65533));

// One cell of an item, held as its fields (the text form is the codec's).
struct ReportCell {
    int image = -1;
    int overlay = -1;
    int check = -1;
    int textColor = -1;
    int bkColor = -1;
    std::optional<wxString> text;  // none: a cell without text

    bool IsEmpty() const {
        return image == -1 && overlay == -1 && check == -1 && textColor == -1 && bkColor == -1 && !text;
    }
    bool operator==(const ReportCell&) const = default;
};

// The exchange record through which callers read and write an item and a
// cell.
struct ReportItemInfo {
    uint32_t mask = 0;
    int item = -2;  // -1 is the new-item row
    int subItem = -1;  // -1: the item as a whole, cell 0
    std::optional<wxString> text;  // given: none removes the text
    int textMax = 0;  // room for the text read back, as a buffer size
    int textColor = -1;
    int image = -1;
    int check = -1;
    int bkColor = -1;
    int preview = 0;
    int indent = -1;
    uint32_t state = 0;
    uintptr_t data = 0;
    int overlay = 0;
};

// What DefineColumn and RedefineColumn take.
struct ReportColumnInfo {
    uint32_t format = 0;
    int width = -1;  // negative: the default width
    int minWidth = 0;
    int maxWidth = 0;
    int image = 0;
    std::optional<wxString> caption;
};

struct ReportFindInfo {
    uint32_t flags = 0;
    wxString text;
    int image = -1;
    int check = -1;
    uintptr_t data = 0;
};

// Common head of every notification record.
struct ReportNMHDR {
    wxWindow* window = nullptr;
    int id = 0;
    int code = 0;
};

struct ReportNotifyRecord : ReportNMHDR {
    uint32_t keys = 0;
    wxPoint point;
    uint32_t flags = 0;
    ReportTreeNode* node = nullptr;
    int item = -2;
    int subItem = -1;
    uint32_t state = 0;
    uintptr_t data = 0;
};

// What HitTest finds at a point of the control (client coordinates).
struct ReportHitTestInfo {
    wxPoint point;
    uint32_t flags = 0;
    ReportTreeNode* node = nullptr;
    int item = -2;
    int subItem = -1;
    int row = -2;
    int headerIndex = -1;
    wxRect rect;
};

struct ReportColumnNotifyRecord : ReportNMHDR {
    int column = -1;
};

struct ReportDispInfoRecord : ReportNMHDR {
    ReportItemInfo info;
};

struct ReportEditRecord : ReportNMHDR {
    int reserved = 0;
    int item = -2;
    int subItem = -1;
    bool withButton = false;
    wxWindow* editor = nullptr;
    wxRect cell;
    unsigned key = 0;
    std::optional<wxString> text;
    uintptr_t data = 0;
};

struct ReportCustomDrawRecord : ReportNMHDR {
    ReportItemInfo* cell = nullptr;
    wxDC* dc = nullptr;
    wxRect rect;
};

struct ReportPreviewRecord : ReportNMHDR {
    int reserved = 0;
    int item = -2;
    uint32_t state = 0;
    wxDC* dc = nullptr;
    wxRect rect;
    uintptr_t data = 0;
};

// The compare function of sorting: item 1, column 1, item 2, column 2,
// user data.
using ReportCompareFunction = int (*)(int, int, int, int, uintptr_t);
