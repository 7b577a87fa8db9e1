// Dialogs that are lists of fields, laid out from a table as the form
// windows are: group boxes, grids and rows of labelled text fields, check
// boxes, radio pairs and lists, bound to the form's fields by their ids.
// The dialog class keeps what is its own (events, commit); the builder
// gives it the controls, OK and "Anuluj" (Return and Escape) and the
// first focus.
#pragma once

#include <cstdint>
#include <map>
#include <span>

#include <wx/arrstr.h>

#include "qvxcwin/controls/FormBinder.h"

// One item of a field dialog's layout, in order. A group, grid or row holds
// the items up to its kEnd; at the top the items stack in one column.
struct FieldItem {
    enum Kind : uint8_t {
        kGroup,   // a box of .text, its items stacked; bold when .bold
        kGrid,    // .columns columns, filled row by row; .gap between columns
        kRow,     // items side by side, .gap apart
        kEnd,     // ends the innermost group, grid or row
        kLabel,   // a static text; .width: the width it wraps at
        kText,    // a text field: its label .text before it, its unit after it
        kCheck,   // a check box of caption .text
        kRadios,  // radios .id and .id + 1 of captions .text and .second, one choice
        kChoice,  // a list of the items given at build time, .text before it
        kSpace,   // an empty cell
        kLine,    // a horizontal line
        kControl,  // a control the dialog made itself, given at build time
    };
    Kind kind;
    int id = wxID_ANY;      // the control's id
    int field = 0;          // the form's field it shows (0: the id)
    const char *text = "";  // UTF-8 caption, through the translation layer
    unsigned text_id = 0;   // or a string-table caption
    const char *second = "";  // the second radio's caption
    const char *unit = nullptr;  // what follows a text field (UTF-8, translated; "": an empty cell)
    const char *name = "";    // a field's name for assistive tools (empty: its label)
    int width = 0;            // a field's width, a label's wrap width (pixels)
    int chars = 0;            // or a field's width in characters, which is also its limit
    int height = 0;           // a field's height (pixels)
    long style = 0;           // a field's own style (wxTE_MULTILINE, wxTE_PASSWORD)
    int columns = 2;          // a grid's columns
    int grow = -1;            // a grid's column that takes the width left, its fields widened
    int gap = 8;              // a grid's or row's space between columns
    int vgap = 4;             // a grid's space between rows
    bool bold = false;        // a group's caption
    int orient = wxVERTICAL;  // a radio pair's
    // The borders: sides and width in its box or column (-1: as the
    // builder places that kind there); at the top the first item has all
    // sides, the next ones left and right.
    int sides = -1;
    int border = -1;
    int proportion = 0;  // its share of its box's or column's height
};

// What a layout does not know before the dialog is built.
struct FieldTexts {
    std::map<int, wxString> texts{};       // a control's caption worked out at run time, by id
    std::map<int, wxArrayString> items{};  // a list's items, by id
    // kControl's controls by id, made on the dialog before the build (so
    // that they come first in the tab order).
    std::map<int, wxWindow *> controls{};
};

struct FieldLayout {
    std::span<const FieldItem> items;
    int margin = 10;    // around the top items and the buttons
    int initial = 0;    // the field whose control takes the focus first (0: the toolkit's)
    // A button of the dialog's own left of OK and "Anuluj" (0: none); the
    // dialog binds its click.
    int button = 0;
    const char *button_text = "";  // UTF-8, through the translation layer
};

// Builds the layout's controls into the dialog, binds them to its form,
// adds OK and "Anuluj" and fits the dialog to them.
void BuildFieldDialog(CFormDialog &dialog, const FieldLayout &layout, const FieldTexts &texts = {});
