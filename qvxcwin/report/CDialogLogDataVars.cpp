/*
 * Lets the user pick data series from a log and put them in order, moving them between an
 * available and a chosen list. The model owns the rows, their order and their selected marks,
 * while the two list controls are just a view that is rebuilt after a change. Add, remove, move
 * and filter therefore run in the same order: ReadSelection copies the highlights into the model,
 * the model changes, and Refill redraws from it. The caller's vector is read at construction and
 * written again on a successful OK, so it must outlive the dialog.
 */
#include "qvxcwin/report/CDialogLogDataVars.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

wxListCtrl *SeriesList(wxWindow *parent, int id, int width) {
    auto *list = new wxListCtrl(parent, id, wxDefaultPosition, wxSize(220, 260), wxLC_REPORT | wxBORDER_SUNKEN);
    list->InsertColumn(0, LoadString(5069), wxLIST_FORMAT_LEFT, width);
    return list;
}

// Item i of the control is row i of the model, which ReadSelection relies on when it reads back by
// index. The selected marks are put back from the model because deleting the items loses them.
void Fill(wxListCtrl *list, const std::vector<SeriesChooserModel::Row> &rows) {
    list->DeleteAllItems();
    for (size_t i = 0; i < rows.size(); i++) {
        const long item = list->InsertItem(static_cast<long>(i), FromCp1250(rows[i].choice.name));
        if (rows[i].selected) list->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
}

}  // namespace

CDialogLogDataVars::CDialogLogDataVars(wxWindow *parent, CLogData &log, std::vector<SeriesChoice> *choices)
    : wxDialog(parent, wxID_ANY, Tr("Wybór zmiennych z bazy danych")),
      m_choices(choices),
      m_model(std::make_unique<SeriesChooserModel>(log, *choices)) {
    auto *lists = new wxBoxSizer(wxHORIZONTAL);
    auto *left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, Tr("Dostępne serie danych:")));
    m_available = SeriesList(this, kAvailable, 200);
    left->Add(m_available, 1, wxEXPAND | wxTOP, 3);
    auto *filter = new wxBoxSizer(wxHORIZONTAL);
    filter->Add(new wxStaticText(this, wxID_ANY, Tr("Filtr:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_filter = new wxTextCtrl(this, kFilter);
    filter->Add(m_filter, 1);
    left->Add(filter, 0, wxEXPAND | wxTOP, 5);
    lists->Add(left, 1, wxEXPAND);

    auto *buttons = new wxBoxSizer(wxVERTICAL);
    // N_ only marks the two Polish words for translation; Tr translates them here, when the button
    // is made.
    for (auto [id, text] : {std::pair{kAdd, "->"}, {kRemove, "<-"}, {kUp, N_("góra")}, {kDown, N_("dół")}})
        buttons->Add(new wxButton(this, id, Tr(text)), 0, wxEXPAND | wxBOTTOM, 5);
    lists->Add(buttons, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 8);

    auto *right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, wxID_ANY, Tr("Wybrane serie danych:")));
    m_chosen = SeriesList(this, kChosen, 220);
    right->Add(m_chosen, 1, wxEXPAND | wxTOP, 3);
    lists->Add(right, 1, wxEXPAND);

    auto *column = new wxBoxSizer(wxVERTICAL);
    column->Add(lists, 1, wxEXPAND | wxALL, 10);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(column);

    // The handler does not skip the event, so wxDialog's own OK handling does not close the window
    // when the choice is refused.
    Bind(wxEVT_BUTTON, &CDialogLogDataVars::OnOK, this, wxID_OK);
    // Taking the base wxEvent lets one lambda serve both the button and a double click or Enter in
    // the list.
    auto add = [this](wxEvent &) {
        ReadSelection();
        m_model->Add();
        Refill();
    };
    auto remove = [this](wxEvent &) {
        ReadSelection();
        m_model->Remove();
        Refill();
    };
    Bind(wxEVT_BUTTON, add, kAdd);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, add, kAvailable);
    Bind(wxEVT_BUTTON, remove, kRemove);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, remove, kChosen);
    // Scrolling comes after Refill, since the rebuilt list would lose an earlier scroll position.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
        ReadSelection();
        std::optional<size_t> row = m_model->MoveUp();
        Refill();
        EnsureVisible(row);
    }, kUp);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
        ReadSelection();
        std::optional<size_t> row = m_model->MoveDown();
        Refill();
        EnsureVisible(row);
    }, kDown);
    // The highlights are read before the filter changes, while the model's rows still match the
    // items on screen.
    Bind(wxEVT_TEXT, [this](wxCommandEvent &) {
        ReadSelection();
        m_model->SetFilter(m_filter->GetValue());
        Refill();
    }, kFilter);
    for (auto type : {wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED}) {
        Bind(type, [this](wxListEvent &) { UpdateMoveButtons(); }, kAvailable);
        Bind(type, [this](wxListEvent &) { UpdateMoveButtons(); }, kChosen);
    }
    Refill();
}

CDialogLogDataVars::~CDialogLogDataVars() = default;

// Must run before the model changes: afterwards index i could mean another series in the model
// than in the control.
void CDialogLogDataVars::ReadSelection() {
    for (size_t i = 0; i < m_model->available().size(); i++)
        m_model->SelectAvailable(i, m_available->GetItemState(static_cast<long>(i), wxLIST_STATE_SELECTED) != 0);
    for (size_t i = 0; i < m_model->chosen().size(); i++)
        m_model->SelectChosen(i, m_chosen->GetItemState(static_cast<long>(i), wxLIST_STATE_SELECTED) != 0);
}

void CDialogLogDataVars::Refill() {
    Fill(m_available, m_model->available());
    Fill(m_chosen, m_model->chosen());
    UpdateMoveButtons();
}

// Adding depends on the left list, the other three buttons on the right one. With one row
// highlighted on the left and none on the right, "->" is enabled and "<-", up and down are
// disabled.
void CDialogLogDataVars::UpdateMoveButtons() {
    const bool available = m_available->GetSelectedItemCount() > 0;
    const bool chosen = m_chosen->GetSelectedItemCount() > 0;
    FindWindow(kAdd)->Enable(available);
    for (int id : {kRemove, kUp, kDown}) FindWindow(id)->Enable(chosen);
}

// An empty row leaves the list where it is.
void CDialogLogDataVars::EnsureVisible(std::optional<size_t> row) {
    if (row) m_chosen->EnsureVisible(static_cast<long>(*row));
}

// The result is built in a local vector, so an error leaves the caller's choice untouched and the
// window open. Highlights are not read here: a series highlighted on the left but not added is not
// taken.
void CDialogLogDataVars::OnOK(wxCommandEvent &) {
    std::vector<SeriesChoice> out;
    if (std::optional<FormError> error = m_model->Result(&out)) {
        MessageBox(error->Text(), wxOK | error->icon, this);
        return;
    }
    *m_choices = std::move(out);
    // EndModal is valid only while ShowModal runs. Shown modeless, the window stores the return
    // code and hides, without being destroyed.
    if (IsModal()) {
        EndModal(wxID_OK);
    } else {
        SetReturnCode(wxID_OK);
        Hide();
    }
}
