/*
 * Turns a flat table of field items into a dialog's controls and sizers. Fill walks the table, Add
 * makes each item's controls and calls Fill again for groups, grids and rows, and Border then
 * adjusts what was added. Fields are bound to the dialog's binder as they are made. The position
 * in the table is shared by all levels of the walk, so each container must be closed by its own
 * kEnd or by the table's end.
 */
#include "qvxcwin/devices/framework/FieldDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/CWndAttr.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// A text field's frame and margins beside its characters.
constexpr int k_frame = 16;

// Holds references only, so the dialog, layout and texts must outlive it; BuildFieldDialog uses
// one for a single call.
class Builder {
public:
    Builder(CFormDialog &dialog, const FieldLayout &layout, const FieldTexts &texts)
        : m_dialog(dialog), m_layout(layout), m_texts(texts) {}

    void Build() {
        auto *column = new wxBoxSizer(wxVERTICAL);
        // Passed by reference through every nested Fill. With group, text, end, label, the inner
        // Fill returns with at 3, and the outer one goes on with the label.
        size_t at = 0;
        Fill(column, &m_dialog, kTop, at);
        column->Add(Buttons(), 0, wxEXPAND | wxALL, m_layout.margin);
        m_dialog.SetSizerAndFit(column);
        // Comes last because the field has to exist first; 0 means that the layout names none.
        if (m_layout.initial != 0) m_dialog.SetInitialField(m_layout.initial);
    }

private:
    // What the items are being added to: the dialog's column, a group box, a grid's cells or a
    // horizontal row. It decides borders, alignment and whether a labelled text field needs a row
    // of its own.
    enum Place { kTop, kBox, kCells, kSide };

    // OK and "Anuluj", the dialog's own button before them (and so before
    // them in the tab order).
    wxSizer *Buttons() {
        if (m_layout.button == 0) return OkCancelButtons(&m_dialog);
        auto *row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxButton(&m_dialog, m_layout.button, Tr(m_layout.button_text)), 0, wxALIGN_CENTER_VERTICAL);
        // The spacer takes the spare width, which keeps the dialog's own button at the left and
        // the pair at the right.
        row->AddStretchSpacer();
        row->Add(OkCancelButtons(&m_dialog));
        return row;
    }

    // The items from at up to the kEnd that closes them (or the table's end).
    void Fill(wxSizer *into, wxWindow *parent, Place place, size_t &at) {
        bool first = true;
        while (at < m_layout.items.size()) {
            const FieldItem &item = m_layout.items[at++];
            if (item.kind == FieldItem::kEnd) return;
            // One item can add several sizer items (label, field, unit) or none, so Border gets
            // the count from before and treats everything after it.
            const size_t before = into->GetItemCount();
            Add(item, into, parent, place, at);
            Border(into, before, item, place, first);
            first = false;
        }
    }

    // A row's items stand its gap apart.
    static void Gaps(wxSizer *row, int gap) {
        // The last item gets no gap. This runs after Fill has set the items' borders, so for the
        // others the gap replaces a border width of their own: with a gap of 6 and three items,
        // the first two get 6.
        for (size_t i = 0; i + 1 < row->GetItemCount(); ++i) {
            wxSizerItem *item = row->GetItem(i);
            item->SetFlag(item->GetFlag() | wxRIGHT);
            item->SetBorder(gap);
        }
    }

    // The borders of the sizer items the item added, as its place has them
    // unless the item says otherwise.
    void Border(wxSizer *into, size_t from, const FieldItem &item, Place place, bool first) {
        for (size_t i = from; i < into->GetItemCount(); ++i) {
            wxSizerItem *added = into->GetItem(i);
            // Starts from what Add gave the item; in grid cells and rows that stays, unless the
            // table overrides it.
            int sides = added->GetFlag() & wxALL, border = added->GetBorder();
            if (place == kTop) {
                // Only the first item has a margin above and below; later ones have it at the
                // sides alone, so vertical distance between them must come from the table.
                sides = first ? wxALL : wxLEFT | wxRIGHT;
                border = m_layout.margin;
            } else if (place == kBox) {
                sides = wxALL;
                // A radio pair keeps the spacing of its own sizer.
                border = item.kind == FieldItem::kRadios ? 2 : 5;
            }
            // Negative means not given, so 0 is a real value and removes the sides or the border.
            if (item.sides >= 0) sides = item.sides;
            if (item.border >= 0) border = item.border;
            // Only the side bits are exchanged; alignment and wxEXPAND from Add are kept.
            added->SetFlag((added->GetFlag() & ~wxALL) | sides);
            added->SetBorder(border);
            if (place != kCells) added->SetProportion(item.proportion);
        }
    }

    wxString Caption(const FieldItem &item, const char *text) const {
        // The pointers are compared, not the characters: the caller's text and the string-table id
        // replace only the item's main text, in that order. A unit or second radio caption comes
        // by another pointer and goes to the catalogue.
        if (auto it = m_texts.texts.find(item.id); it != m_texts.texts.end() && text == item.text) return it->second;
        if (item.text_id != 0 && text == item.text) return LoadString(item.text_id);
        // An empty text is no message id: the catalogue's header stays out.
        return text != nullptr && *text != '\0' ? Tr(text) : wxString();
    }

    // The binder's key is the control's id unless the table gives a separate field number.
    int Field(const FieldItem &item) const { return item.field != 0 ? item.field : item.id; }

    // Looks at the table only, so a caption present just in the caller's texts makes no label for
    // a text or choice field.
    static bool HasLabel(const FieldItem &item) { return *item.text != '\0' || item.text_id != 0; }

    wxStaticText *Label(wxWindow *parent, const wxString &text, int id = wxID_ANY) {
        return new wxStaticText(parent, id, text);
    }

    void Add(const FieldItem &item, wxSizer *into, wxWindow *parent, Place place, size_t &at) {
        switch (item.kind) {
            case FieldItem::kGroup: {
                // A box within a box is the dialog's, so that it does not
                // take the outer caption's weight.
                auto *group = new wxStaticBoxSizer(wxVERTICAL, &m_dialog, Caption(item, item.text));
                if (item.bold) Bold(group->GetStaticBox());
                // The box's contents are children of the static box itself, as wxWidgets advises
                // for wxStaticBoxSizer.
                Fill(group, group->GetStaticBox(), kBox, at);
                into->Add(group, 0, wxEXPAND);
                return;
            }
            case FieldItem::kGrid: {
                auto *grid = new wxFlexGridSizer(item.columns, item.vgap, item.gap);
                // Grids can nest, so the outer grid's setting is put back once the inner one is
                // filled.
                const bool outer = m_widen;
                m_widen = item.grow >= 0;
                Fill(grid, parent, kCells, at);
                m_widen = outer;
                if (item.grow < 0) {
                    into->Add(grid);
                    return;
                }
                // Counted from 0 and must be less than item.columns. The grid is added with
                // wxEXPAND because the column can grow only when the grid is given spare width.
                grid->AddGrowableCol(static_cast<size_t>(item.grow));
                into->Add(grid, 0, wxEXPAND);
                return;
            }
            case FieldItem::kRow: {
                auto *row = new wxBoxSizer(wxHORIZONTAL);
                Fill(row, parent, kSide, at);
                Gaps(row, item.gap);
                into->Add(row);
                return;
            }
            case FieldItem::kEnd:
                return;
            case FieldItem::kLabel: {
                auto *label = Label(parent, Caption(item, item.text), item.id);
                if (item.width > 0) label->Wrap(item.width);
                if (item.bold) Bold(label);
                // The column and the box are vertical sizers, where a vertical alignment flag has
                // no meaning and wxWidgets objects to it.
                into->Add(label, 0, place == kTop || place == kBox ? 0 : wxALIGN_CENTER_VERTICAL);
                return;
            }
            case FieldItem::kText:
                AddText(item, into, parent, place);
                return;
            case FieldItem::kCheck: {
                auto *check = new wxCheckBox(parent, item.id, Caption(item, item.text));
                m_dialog.binder().BindCheck(Field(item), check);
                into->Add(check, 0, place == kCells ? wxALIGN_CENTER_VERTICAL : 0);
                return;
            }
            case FieldItem::kRadios: {
                // wxRB_GROUP starts a new group and the second button joins it. The second takes
                // the next id, so for item id 100 the id 101 must be left free in the table.
                auto *one = new wxRadioButton(parent, item.id, Caption(item, item.text), wxDefaultPosition,
                                              wxDefaultSize, wxRB_GROUP);
                auto *two = new wxRadioButton(parent, item.id + 1, Caption(item, item.second));
                auto *pair = new wxBoxSizer(item.orient);
                pair->Add(one, 0, wxALL, 2);
                pair->Add(two, 0, wxALL, 2);
                into->Add(pair, 0, wxALL, 2);
                m_dialog.binder().BindRadios(Field(item), {one, two});
                return;
            }
            case FieldItem::kChoice: {
                if (HasLabel(item)) into->Add(Label(parent, Caption(item, item.text)), 0, wxALIGN_CENTER_VERTICAL);
                const auto items = m_texts.items.find(item.id);
                // Without an entry in the caller's texts the list starts empty.
                auto *list = new wxChoice(parent, item.id, wxDefaultPosition, wxDefaultSize,
                                          items != m_texts.items.end() ? items->second : wxArrayString());
                m_dialog.binder().BindChoice(Field(item), list);
                into->Add(list);
                return;
            }
            case FieldItem::kSpace:
                // Takes up a cell, so the following items of a grid keep their columns.
                into->AddSpacer(1);
                return;
            case FieldItem::kLine:
                into->Add(new wxStaticLine(parent), 0, wxEXPAND);
                return;
            case FieldItem::kControl:
                // The caller made this control. If it is absent nothing is added, and in a grid
                // the items after it move up one cell.
                if (const auto control = m_texts.controls.find(item.id); control != m_texts.controls.end())
                    into->Add(control->second);
                return;
        }
    }

    // A labelled field outside a grid or row stands in a row of its own:
    // label, field, unit.
    void AddText(const FieldItem &item, wxSizer *into, wxWindow *parent, Place place) {
        const wxString label = HasLabel(item) ? Caption(item, item.text) : wxString();
        const bool alone = label.empty() && item.unit == nullptr;
        // The nested call passes kSide, so it can't come here again. Border later treats the new
        // row as one item, while the gap separates its parts.
        if ((place == kTop || place == kBox) && !alone) {
            auto *row = new wxBoxSizer(wxHORIZONTAL);
            AddText(item, row, parent, kSide);
            Gaps(row, item.gap);
            into->Add(row);
            return;
        }
        // The label first: the order of the tab key and of assistive tools.
        wxStaticText *caption = label.empty() ? nullptr : Label(parent, label);
        // A character count wins over a pixel width and also limits the input: 10 characters at a
        // character width of 7 give 10 * 7 + 16 = 86 pixels. With neither, -1 leaves the width to
        // wxWidgets.
        int width = item.width > 0 ? item.width : -1;
        // So many characters and the field's frame.
        if (item.chars > 0) width = item.chars * m_dialog.GetCharWidth() + k_frame;
        auto *edit = new wxTextCtrl(parent, item.id, wxString(), wxDefaultPosition,
                                    wxSize(width, item.height > 0 ? item.height : -1), item.style);
        if (item.chars > 0) edit->SetMaxLength(static_cast<unsigned long>(item.chars));
        // The label names the field for assistive tools.
        wxString name = *item.name != '\0' ? Tr(item.name) : label;
        // A caption such as "Nazwa: " becomes the name "Nazwa".
        name.Replace(":", "");
        name.Trim();
        if (!name.empty()) edit->SetName(name);
        m_dialog.binder().BindText(Field(item), edit);
        if (caption != nullptr) into->Add(caption, 0, wxALIGN_CENTER_VERTICAL);
        // In a grid, fields fill their cell only when the grid has a growing column. In the column
        // or a box, only a field without label and unit takes the full width. In a row, wxEXPAND
        // would stretch the height instead, so it is left out.
        const bool widened = place == kCells ? m_widen : alone && (place == kTop || place == kBox);
        into->Add(edit, 0, widened ? wxEXPAND : 0);
        if (item.unit != nullptr) into->Add(Label(parent, Caption(item, item.unit)), 0, wxALIGN_CENTER_VERTICAL);
    }

    static void Bold(wxWindow *window) {
        CWndAttr bold;
        bold.AttachTo(window);
        bold.SetBold(true);
    }

    CFormDialog &m_dialog;
    const FieldLayout &m_layout;
    const FieldTexts &m_texts;
    bool m_widen = false;  // the grid being filled has a growing column
};

}  // namespace

void BuildFieldDialog(CFormDialog &dialog, const FieldLayout &layout, const FieldTexts &texts) {
    Builder(dialog, layout, texts).Build();
}
