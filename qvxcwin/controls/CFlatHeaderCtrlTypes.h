// Records and codes of the flat column header. There is no native header
// underneath: CFlatHeaderCtrlModel keeps the items itself, with the same
// fields, codes and notifications a header control has.
#pragma once

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

// Fields of a FlatHeaderItem (its mask).
inline constexpr uint32_t HDI_WIDTH = 0x1;
inline constexpr uint32_t HDI_TEXT = 0x2;
inline constexpr uint32_t HDI_FORMAT = 0x4;
inline constexpr uint32_t HDI_LPARAM = 0x8;
inline constexpr uint32_t HDI_BITMAP = 0x10;
inline constexpr uint32_t HDI_IMAGE = 0x20;
inline constexpr uint32_t HDI_ORDER = 0x80;
inline constexpr uint32_t HDI_ALL = 0xBF;

// Item format bits.
inline constexpr uint32_t HDF_LEFT = 0x0;
inline constexpr uint32_t HDF_RIGHT = 0x1;
inline constexpr uint32_t HDF_CENTER = 0x2;
inline constexpr uint32_t HDF_JUSTIFYMASK = 0x3;
inline constexpr uint32_t HDF_IMAGE = 0x800;
inline constexpr uint32_t HDF_BITMAP_ON_RIGHT = 0x1000;
inline constexpr uint32_t HDF_BITMAP = 0x2000;
inline constexpr uint32_t HDF_STRING = 0x4000;
inline constexpr uint32_t HDF_OWNERDRAW = 0x8000;

// Header styles (the report control creates its header with 0xC3).
inline constexpr uint32_t HDS_TOP = 0x1;
inline constexpr uint32_t HDS_BUTTONS = 0x2;
inline constexpr uint32_t HDS_DRAGDROP = 0x40;
inline constexpr uint32_t HDS_FULLDRAG = 0x80;

// Hit-test flags.
inline constexpr uint32_t HHT_NOWHERE = 0x1;
inline constexpr uint32_t HHT_ONHEADER = 0x2;
inline constexpr uint32_t HHT_ONDIVIDER = 0x4;
inline constexpr uint32_t HHT_ONDIVOPEN = 0x8;
inline constexpr uint32_t HHT_ABOVE = 0x100;
inline constexpr uint32_t HHT_BELOW = 0x200;
inline constexpr uint32_t HHT_TORIGHT = 0x400;
inline constexpr uint32_t HHT_TOLEFT = 0x800;

// Notifications to the header's parent.
inline constexpr int HDN_ITEMCHANGING = -300;
inline constexpr int HDN_ITEMCHANGED = -301;
inline constexpr int HDN_ITEMCLICK = -302;
inline constexpr int HDN_ITEMDBLCLICK = -303;
inline constexpr int HDN_DIVIDERDBLCLICK = -305;
inline constexpr int HDN_BEGINTRACK = -306;
inline constexpr int HDN_ENDTRACK = -307;
inline constexpr int HDN_TRACK = -308;
inline constexpr int HDN_BEGINDRAG = -310;
inline constexpr int HDN_ENDDRAG = -311;

// Style bits of the extended item record.
inline constexpr uint32_t FHI_CONTENT_WIDTH = 0x1;
inline constexpr uint32_t FHI_SORT_ROOM = 0x2;
inline constexpr uint32_t FHI_FIXED_WIDTH = 0x4;
inline constexpr uint32_t FHI_TOOLTIP = 0x8;
inline constexpr uint32_t FHI_NO_DRAG_OUT = 0x10;

// CFlatHeaderCtrl::SetProperty codes.
inline constexpr unsigned FHP_SPACING = 1;
inline constexpr unsigned FHP_SORT_MARK_SIZE = 2;
inline constexpr unsigned FHP_STATIC_BORDER = 3;
inline constexpr unsigned FHP_DROP_CURSOR = 4;
inline constexpr unsigned FHP_DROP_TARGET = 5;
inline constexpr unsigned FHP_TOOLTIPS = 6;
inline constexpr unsigned FHP_FIT_COLUMNS = 7;

// One header item; mask says which fields a call gives or asks for.
struct FlatHeaderItem {
    uint32_t mask = 0;
    int width = 0;
    wxString text;
    uint32_t format = 0;
    intptr_t lParam = 0;
    wxBitmap bitmap;
    int image = 0;
    int order = 0;
};

// The extended record kept per item index.
struct HDITEMEX {
    uint32_t style = 0;
    int32_t minWidth = 0;
    int32_t maxWidth = 0;  // 0 or less: none
    wxString tooltip;
};
using _HDITEMEX = HDITEMEX;

// Work record of FitColumns, one per display position.
struct structFHAutoSize {
    int32_t item = 0;
    int32_t width = 0;
    int32_t minWidth = 0;
    int32_t maxWidth = 0;
};

struct FlatHeaderHitTest {
    wxPoint pt;
    uint32_t flags = 0;
    int item = -1;
};

// A notification from the header, as its parent receives it.
struct FlatHeaderNotify {
    int code = 0;
    int item = -1;
    int button = 0;
    const FlatHeaderItem* pitem = nullptr;
};

// What the pointer should look like over the header.
enum class FlatHeaderCursor { Native, Arrow, SizeWE, NoEntry, DropCursor };

// Mouse key flags of button and move messages.
inline constexpr uint32_t MK_LBUTTON = 0x1;
inline constexpr uint32_t MK_RBUTTON = 0x2;
inline constexpr uint32_t MK_SHIFT = 0x4;
inline constexpr uint32_t MK_CONTROL = 0x8;
inline constexpr uint32_t MK_MBUTTON = 0x10;
