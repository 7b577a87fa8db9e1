/*
 * Builds a device window from a table of layout items and keeps it current from a list of cells.
 * Build turns the items into controls and files those with an id in a map; at each refresh
 * ShowDeviceData asks the model's callback for cells and ShowCells finds their controls in that
 * map. Messages never open inside the refresh, where the device is locked: they are noted or
 * queued there and shown afterwards. Items take effect in order, since each container item decides
 * where the items after it go.
 */
#include "qvxcwin/devices/framework/CViewDeviceForm.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "qvxcwin/app/CChildFrame.h"
#include "qvxcwin/devices/framework/CDeviceGeneric.h"
#include "qvxcwin/controls/CStaticTextDisplay.h"
#include "qvxcwin/controls/CWndAttr.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// A string number wins over the literal text, which goes through the translation.
wxString caption_of(const FormItem &item) {
    return item.text_id != 0 ? LoadString(item.text_id) : Tr(item.text);
}

void make_bold(wxWindow *control, bool bold = true) {
    if (!bold) {
        // CWndAttr starts from a normal weight: a caption made bold by an
        // earlier refresh goes back here.
        wxFont font = control->GetFont();
        font.SetWeight(wxFONTWEIGHT_NORMAL);
        control->SetFont(font);
        return;
    }
    CWndAttr attr;
    attr.AttachTo(control);
    attr.SetBold(true);
}

}  // namespace

void CViewDeviceForm::OnInitialUpdate() {
    // The controls must be there before the base's set-up, which ends with the first refresh and
    // looks them up by id.
    Build();
    CViewDeviceData::OnInitialUpdate();
    // The frame fits the form, with its bars around it.
    // The whole form, not the scrolled window's own small best size.
    const wxSize best = m_pForm->GetSizer() != nullptr ? m_pForm->GetSizer()->GetMinSize() : m_pForm->GetBestSize();
    const wxSize client = m_pFrame->GetClientSize();
    const wxRect view = m_pFrame->GetViewRect();
    // Client size less view size is the room the bars take. A form of 400 by 300, in a client area
    // of 500 by 400 with a view of 500 by 340, asks for 400 by 360.
    wxSize want(best.x + client.x - view.width, best.y + client.y - view.height);
    // Never beyond the main window's room (a tab's page starts below the
    // tabs): the form scrolls there instead.
    if (const wxWindow *room = m_pFrame->GetParent(); room != nullptr) {
        const wxSize area = room->GetClientSize();
        const wxPoint at = m_pFrame->GetPosition();
        const wxSize frame = m_pFrame->GetSize() - m_pFrame->GetClientSize();
        // In a room 1000 wide, a frame at 30 with borders of 10 may have a client width of at most
        // 960. The test before it skips the limit when the frame starts beyond the room, where the
        // result would be zero or negative.
        if (area.x > at.x + frame.x) want.x = std::min(want.x, area.x - at.x - frame.x);
        if (area.y > at.y + frame.y) want.y = std::min(want.y, area.y - at.y - frame.y);
    }
    m_pFrame->SetClientSize(want);
    m_pFrame->RecalcLayout();
    if (m_window.caption != 0 && m_pDevice != nullptr)
        m_pFrame->SetTitle(wxString::Format(LoadString(m_window.caption), FromCp1250(m_pDevice->GetName())));
}

wxPanel *CViewDeviceForm::CreateForm(wxWindow *parent) {
    auto *form = new wxScrolledWindow(parent);
    form->SetScrollRate(8, 8);
    return form;
}

// Walks the layout once with a small state: the current column, parent window, grid, band of
// groups and notebook. Container items change that state and the other items are put into the
// current grid in reading order, so moving an item in the table moves it in the window.
void CViewDeviceForm::Build() {
    auto *columns = new wxBoxSizer(wxHORIZONTAL);
    auto *column = new wxBoxSizer(wxVERTICAL);
    columns->Add(column, 0, wxEXPAND);
    wxWindow *parent = m_pForm;
    wxFlexGridSizer *grid = nullptr;
    wxStaticBox *box = nullptr;
    wxBoxSizer *band = nullptr;
    wxNotebook *notebook = nullptr;
    // A column count of 0 or less counts as 1. The grid made here takes the items that follow
    // until another container replaces it.
    auto start_grid = [&](int columns, wxSizer *into) {
        grid = new wxFlexGridSizer(columns > 0 ? columns : 1, 4, 8);
        into->Add(grid, 0, wxALL | wxEXPAND, 4);
    };
    for (const FormItem &item : m_window.layout) {
        switch (item.kind) {
        case FormItem::kGroup: {
            // A group ends a run of pages: a page that comes after it opens a new notebook.
            notebook = nullptr;
            auto *group = new wxStaticBoxSizer(wxVERTICAL, m_pForm, caption_of(item));
            box = group->GetStaticBox();
            make_bold(box);
            // Only controls with an id of their own can be reached by cells later. Ids should be
            // unique in a layout, as a second use replaces the first in the map.
            if (item.id != wxID_ANY) m_controls[item.id] = box;
            // Each group starts a band of the groups that stand beside it.
            if (!item.beside || band == nullptr) {
                band = new wxBoxSizer(wxHORIZONTAL);
                column->Add(band, 0, wxEXPAND);
            }
            band->Add(group, 1, wxALL | wxEXPAND, 5);
            // The group's controls are children of its box, not of the form.
            parent = box;
            start_grid(item.columns, group);
            break;
        }
        case FormItem::kGrid:
            notebook = nullptr;
            parent = m_pForm;
            start_grid(item.columns, column);
            break;
        case FormItem::kLabel: {
            // An item with no container before it, at the very start or just after a new column,
            // gets a grid of two columns, enough for a label and its value.
            if (grid == nullptr) start_grid(2, column);
            auto *label = new wxStaticText(parent, item.id, caption_of(item));
            // Only the group captions are bold, and the labels marked so.
            label->SetFont(m_pForm->GetFont());
            if (item.bold) {
                make_bold(label);
                // Sized for the bold text, not the normal one it was made
                // with (the toolkit measures the new font only later).
                const wxSize best = label->GetBestSize();
                label->SetMinSize(wxSize(std::max(best.x, label->GetTextExtent(label->GetLabel()).x), best.y));
            }
            grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
            if (item.id != wxID_ANY) m_controls[item.id] = label;
            break;
        }
        case FormItem::kDisplay: {
            if (grid == nullptr) start_grid(2, column);
            auto *display = new CStaticTextDisplay(parent, item.id);
            const int chars = item.width > 0 ? item.width : 12;
            const int lines = item.lines > 0 ? item.lines : 1;
            // Sized by the font, not by the text, so a changing value does not move its
            // neighbours. With characters of 7 by 13 pixels, the defaults of 12 characters and one
            // line give 84 by 19.
            display->SetMinSize(wxSize(display->GetCharWidth() * chars, display->GetCharHeight() * lines + 6));
            display->SetDefaultColors();
            if (m_window.alarm_text >= 0) {
                // The colour is packed with red in the high byte: 0xFF8000 gives 255, 128, 0. A
                // negative value means that none is set.
                const auto rgb = static_cast<unsigned long>(m_window.alarm_text);
                display->SetAlarmColors(wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF),
                                        wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
            }
            if (item.align >= 0) display->SetTextAlign(item.align);
            if (item.tooltip != 0) display->SetToolTipRes(item.tooltip);
            if (item.alarm_tooltip != 0) display->SetAlarmToolTipRes(item.alarm_tooltip);
            // Comes after the window's alarm colour, so that an item's own colour is the last one
            // given.
            if (item.alarm_rgb >= 0)
                display->SetAlarmColors(wxColour((item.alarm_rgb >> 16) & 0xFF, (item.alarm_rgb >> 8) & 0xFF,
                                                 item.alarm_rgb & 0xFF),
                                        wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
            grid->Add(display, 0, wxEXPAND);
            if (item.id != wxID_ANY) m_controls[item.id] = display;
            break;
        }
        case FormItem::kButton: {
            if (grid == nullptr) start_grid(2, column);
            auto *button = new wxButton(parent, item.id, caption_of(item));
            const int id = item.id;
            // The model's click handler gets the device and the button's id. When it answers false
            // the button is disabled, and it stays so until a cell for it enables it again.
            button->Bind(wxEVT_BUTTON, [this, id, button](wxCommandEvent &) {
                if (m_window.click != nullptr && m_pDevice != nullptr && !m_window.click(*m_pDevice, id))
                    button->Disable();
            });
            grid->Add(button, 0, wxALIGN_CENTER_VERTICAL);
            if (item.id != wxID_ANY) m_controls[item.id] = button;
            break;
        }
        case FormItem::kSpace:
            if (grid == nullptr) start_grid(2, column);
            // Fills one cell of the grid, so that the next item lands in the following column.
            grid->AddSpacer(1);
            break;
        case FormItem::kPage: {
            // Pages that follow each other share one notebook. The band is dropped with a new one,
            // so that a later group starts below the notebook and not beside a group above it.
            if (notebook == nullptr) {
                notebook = new wxNotebook(m_pForm, wxID_ANY);
                column->Add(notebook, 0, wxALL | wxEXPAND, 5);
                band = nullptr;
            }
            auto *page = new wxPanel(notebook, item.id);
            auto *sizer = new wxBoxSizer(wxVERTICAL);
            page->SetSizer(sizer);
            notebook->AddPage(page, caption_of(item));
            if (item.id != wxID_ANY) m_controls[item.id] = page;
            parent = page;
            start_grid(item.columns, sizer);
            break;
        }
        case FormItem::kColumn:
            // A new column forgets the grid, band and notebook of the last one; otherwise the next
            // items would still be added to the old column.
            notebook = nullptr;
            column = new wxBoxSizer(wxVERTICAL);
            columns->Add(column, 0, wxEXPAND);
            grid = nullptr;
            band = nullptr;
            parent = m_pForm;
            break;
        }
    }
    m_pForm->SetSizer(columns);
    columns->Layout();
    // Gives the scrolled window the full size of its contents, from which its scroll range comes.
    m_pForm->FitInside();
}

wxWindow *CViewDeviceForm::Control(int id) const {
    auto it = m_controls.find(id);
    return it != m_controls.end() ? it->second : nullptr;
}

bool CViewDeviceForm::ShowDeviceData(bool communicating) {
    // With no cell callback the controls stay as built, and the answer still lets the base write
    // the state line.
    if (m_window.cells == nullptr || m_pDevice == nullptr) return false;
    // The alert and the note are the model's: none unless a cell gives one.
    SetAlertText(wxString());
    SetNoteText(wxString());
    ShowCells(m_window.cells(*m_pDevice, communicating));
    // Only marked here, because the device lock is held; OnUpdate shows the message once the base
    // has released it.
    if (m_window.incompatible_message != 0 && !m_versionTold && m_pDevice->IsVersionIncompatible()) m_versionDue = true;
    return false;
}

void CViewDeviceForm::OnUpdate(wxView *sender, wxObject *hint) {
    CViewDeviceData::OnUpdate(sender, hint);
    if (!m_versionDue) return;
    // Told before the box shows: the refreshes that come meanwhile do not
    // tell it again.
    m_versionDue = false;
    m_versionTold = true;
    MessageBox(LoadString(m_window.incompatible_message), wxOK);
}

// Three reserved ids carry the alert, the note and a message; the others name controls, and an id
// that the layout lacks is passed over. Changes that can alter sizes only set a flag, so that many
// changed cells cost one layout at the end.
void CViewDeviceForm::ShowCells(const std::vector<FormCell> &cells) {
    bool relayout = false;
    for (const FormCell &cell : cells) {
        if (cell.id == k_form_alert) {
            SetAlertText(cell.text);
            continue;
        }
        if (cell.id == k_form_note) {
            SetNoteText(cell.text);
            continue;
        }
        if (cell.id == k_form_message) {
            ShowMessageOnce(cell.text);
            continue;
        }
        wxWindow *control = Control(cell.id);
        if (control == nullptr) continue;
        // A negative value leaves the visibility alone. Comparing first avoids a new layout at
        // every refresh.
        if (cell.shown >= 0 && control->IsShown() != (cell.shown != 0)) {
            control->Show(cell.shown != 0);
            relayout = true;
        }
        // Displays handle text, alarm and colour themselves and are finished here. Their size is
        // fixed when they are built, so a new text needs no layout.
        if (auto *display = dynamic_cast<CStaticTextDisplay *>(control)) {
            if (!cell.keep_text) display->SetText(cell.text);
            display->SetEnabled(cell.enabled, !cell.enabled);
            display->SetAlarm(cell.alarm);
            if (cell.colour.IsOk()) display->SetTextColor(cell.colour);
            if (!cell.tooltip.empty()) display->SetToolTip(cell.tooltip);
            continue;
        }
        // Kept text skips the caption only; weight, enabling and colour below still apply.
        // Captions are changed only on group boxes and labels, so a text given for a button or a
        // page has no effect.
        if (cell.keep_text) {
        } else if (auto *box = dynamic_cast<wxStaticBox *>(control)) {
            if (box->GetLabel() != cell.text) box->SetLabel(cell.text);
        } else if (auto *label = dynamic_cast<wxStaticText *>(control)) {
            if (label->GetLabel() != cell.text) {
                label->SetLabel(cell.text);
                // A longer caption must not run under its neighbours.
                relayout = true;
            }
        }
        // A negative value leaves the weight alone. The font is touched only when its weight is on
        // the wrong side of bold, as a bolder caption needs more room and so a new layout.
        if (cell.bold >= 0 && (control->GetFont().GetWeight() >= wxFONTWEIGHT_BOLD) != (cell.bold != 0)) {
            make_bold(control, cell.bold != 0);
            relayout = true;
        }
        control->Enable(cell.enabled);
        // A cell without a colour does not bring back the default: a control coloured once keeps
        // that colour until a cell gives another.
        if (cell.colour.IsOk()) control->SetForegroundColour(cell.colour);
    }
    if (relayout) {
        m_pForm->Layout();
        // Shown, hidden or longer controls change the size of the contents, so the scroll range is
        // worked out again too.
        m_pForm->FitInside();
    }
}

// Messages are told apart by their whole text: the same text shows once in the life of the window,
// while one that differs, even in a number, shows again.
void CViewDeviceForm::ShowMessageOnce(const wxString &text) {
    if (std::find(m_shownMessages.begin(), m_shownMessages.end(), text) != m_shownMessages.end()) return;
    // Noted before the box opens, so refreshes that run while it is up do not queue it again. The
    // queued call holds its own copy of the text, since the cells are gone by then.
    m_shownMessages.push_back(text);
    // Not from inside the refresh: the device is locked there.
    CallAfter([text] { MessageBox(text, wxOK); });
}
