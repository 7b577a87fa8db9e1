// Records and codes of the flat column header. There is no native header
// underneath: CFlatHeaderCtrlModel keeps the items itself, with the same
// fields, codes and notifications a header control has.
#pragma once

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

// Fields of a FlatHeaderItem (its mask).
enum : uint32_t {
    HDI_WIDTH = 0x1,
    HDI_TEXT = 0x2,
    HDI_FORMAT = 0x4,
    HDI_LPARAM = 0x8,
    HDI_BITMAP = 0x10,
    HDI_IMAGE = 0x20,
    HDI_ORDER = 0x80,
    HDI_ALL = 0xBF,
};

// Item format bits.
enum : uint32_t {
    HDF_LEFT = 0x0,
    HDF_RIGHT = 0x1,
    HDF_CENTER = 0x2,
    HDF_JUSTIFYMASK = 0x3,
    HDF_IMAGE = 0x800,
    HDF_BITMAP_ON_RIGHT = 0x1000,
    HDF_BITMAP = 0x2000,
    HDF_STRING = 0x4000,
    HDF_OWNERDRAW = 0x8000,
};

// Header styles (the report control creates its header with 0xC3).
enum : uint32_t {
    HDS_TOP = 0x1,
    HDS_BUTTONS = 0x2,
    HDS_DRAGDROP = 0x40,
    HDS_FULLDRAG = 0x80,
};

// Hit-test flags.
enum : uint32_t {
    HHT_NOWHERE = 0x1,
    HHT_ONHEADER = 0x2,
    HHT_ONDIVIDER = 0x4,
    HHT_ONDIVOPEN = 0x8,
    HHT_ABOVE = 0x100,
    HHT_BELOW = 0x200,
    HHT_TORIGHT = 0x400,
    HHT_TOLEFT = 0x800,
};

// Notifications to the header's parent.
enum : int {
    HDN_ITEMCHANGING = -300,
    HDN_ITEMCHANGED = -301,
    HDN_ITEMCLICK = -302,
    HDN_ITEMDBLCLICK = -303,
    HDN_DIVIDERDBLCLICK = -305,
    HDN_BEGINTRACK = -306,
    HDN_ENDTRACK = -307,
    HDN_TRACK = -308,
    HDN_BEGINDRAG = -310,
    HDN_ENDDRAG = -311,
};

// Style bits of the extended item record.
enum : uint32_t {
    FHI_CONTENT_WIDTH = 0x1,
    FHI_SORT_ROOM = 0x2,
    FHI_FIXED_WIDTH = 0x4,
    FHI_TOOLTIP = 0x8,
    FHI_NO_DRAG_OUT = 0x10,
};

// CFlatHeaderCtrl::SetProperty codes.
enum : unsigned {
    FHP_SPACING = 1,
    FHP_SORT_MARK_SIZE = 2,
    FHP_STATIC_BORDER = 3,
    FHP_DROP_CURSOR = 4,
    FHP_DROP_TARGET = 5,
    FHP_TOOLTIPS = 6,
    FHP_FIT_COLUMNS = 7,
};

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
enum : uint32_t {
    MK_LBUTTON = 0x1,
    MK_RBUTTON = 0x2,
    MK_SHIFT = 0x4,
    MK_CONTROL = 0x8,
    MK_MBUTTON = 0x10,
};
