/*
 * Shows and edits the TQ-237's alarms and shows their history, in report lists whose columns come
 * from the model's texts. The alarm list works on a Tq237AlarmsForm: a command finds the selected
 * row, changes the form and refills the list from it. Editing one alarm opens a second dialog over
 * its own Tq237AlarmForm, which the list form takes over only after OK. The history window shows a
 * memory block held by its caller and turns to the device only to erase the history and read it
 * again.
 */
#include "qvxcwin/devices/recorders/CDialogTQ237Alarms.h"

#include <algorithm>
#include <new>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/imaglist.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/CReportCtrl.h"
#include "qvxcwin/controls/CReportCtrlEvent.h"
#include "qvxcwin/devices/recorders/CDeviceTQ237.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

wxString caption_of(const Tq237Status &status) {
    // The braces widen the serial number to unsigned for the variadic Format and would not compile
    // for a type that could lose digits.
    return wxString::Format(LoadString(status.Model().alarm_texts.caption), unsigned{status.SerialNumber()});
}

wxSizerFlags row_flags() { return wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP, 8).Expand(); }

// A list of the alarm dialogs: one selected row at a time, tips, a row a
// little higher than the font's, no text without rows, and the columns
// whose caption is not 0 (the last one takes the client width less its
// own); cells: the cell each column shows.
CReportCtrl *make_list(wxWindow *parent, int id, const wxSize &size, const unsigned *captions, const int *widths,
                       size_t count, std::vector<size_t> &cells) {
    // Once Create succeeds the parent window owns the list and deletes it.
    auto *list = new CReportCtrl;
    if (!list->Create(parent, id, RCS_SINGLESELECT | RCS_TIPS | RCS_WS_CHILD | RCS_WS_VISIBLE | RCS_WS_TABSTOP |
                                      RCS_WS_BORDER | RCS_WS_VSCROLL,
                      wxDefaultPosition, size))
        throw std::bad_alloc();
    list->SetMinSize(size);
    list->SetRowHeight(list->GetRowHeight() + 2);
    list->SetProperty(RCP_NOITEMSTEXT, wxString());
    // Room for the vertical scroll bar is taken off beforehand, so its appearance does not cover
    // the last column.
    const int client = size.x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list);
    for (size_t c = 0; c < count; c++) {
        if (captions[c] == 0) continue;
        ReportColumnInfo info;
        // Without the string flag the header would show no caption.
        info.format = HDF_LEFT | HDF_STRING;
        info.caption = LoadString(captions[c]);
        // For the last column the table holds the width to subtract: with a client width of 583
        // and an entry of 400 it gets 183, and with 560 it gets the minimum of 50 instead of 23.
        info.width = c + 1 == count ? std::max(50, client - widths[c]) : widths[c];
        // Columns are numbered without gaps while cells remembers the source: captions {5, 0, 7}
        // give cells {0, 2}, so list column 1 shows cell 2. The vector must therefore come in
        // empty.
        const int column = static_cast<int>(cells.size());
        list->DefineColumn(column, &info);
        list->ActivateColumn(column, column);
        cells.push_back(c);
    }
    return list;
}

// The widths above suit the original font: a column grows to its caption
// and its widest cell (image included), the last one keeps the rest of the
// client width, and the dialog widens when the columns need more.
void fit_columns(wxDialog *dialog, CReportCtrl *list, int image_column) {
    const int columns = list->GetActiveColumnCount();
    if (columns == 0) return;
    // The margin counts as at least 6 on each side: a cell margin of 3 gives a pad of 16, one of 8
    // gives 20.
    const int pad = 2 * std::max(list->GetCellMargin(), 6) + 4;
    const auto need = [&](int column) {
        int width = list->GetTextExtent(list->GetColumnText(column)).x + pad;
        // An image_column of -1 matches no column and so adds no room for images.
        const int image = column == image_column ? list->GetImageSize().x + list->GetCellMargin() : 0;
        for (int item = 0; item < list->GetItemCount(); item++)
            width = std::max(width, list->GetTextExtent(list->GetItemText(item, column)).x + pad + image);
        return width;
    };
    int used = 0;
    for (int c = 0; c + 1 < columns; c++) {
        if (need(c) > list->GetColumnWidth(c)) list->SetColumnWidth(c, need(c));
        used += list->GetColumnWidth(c);
    }
    const int last = columns - 1;
    const int client = list->GetClientSize().x;
    // With a client width of 400, 300 used and 130 needed, the last column gets 130. The sum of
    // 430 is 30 too wide, so the list's minimum width grows by 30 and the dialog is fitted again.
    const int wanted = std::max({50, need(last), client - used});
    list->SetColumnWidth(last, wanted);
    if (used + wanted > client) {
        list->SetMinSize(wxSize(list->GetSize().x + used + wanted - client, list->GetMinSize().y));
        dialog->Fit();
    }
}

}  // namespace

CDialogTQ237AlarmSingle::CDialogTQ237AlarmSingle(wxWindow *parent, Tq237AlarmForm &form)
    : CFormDialog(parent, caption_of(form.Status()), form), m_form(form) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *enabled = new wxCheckBox(this, kEnabled, Tr("Alarm aktywny"));
    column->Add(enabled, row_flags());
    auto *grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    if (form.HasInputs()) {
        grid->Add(new wxStaticText(this, wxID_ANY, Tr("Numer wejścia")), 0, wxALIGN_CENTER_VERTICAL);
        wxArrayString inputs;
        for (const wxString &item : form.InputItems()) inputs.Add(item);
        m_input = new wxChoice(this, kInput, wxDefaultPosition, wxDefaultSize, inputs);
        grid->Add(m_input, 1, wxEXPAND);
    }
    grid->Add(new wxStaticText(this, wxID_ANY, Tr("Pomiar")), 0, wxALIGN_CENTER_VERTICAL);
    // The control number depends on whether there are inputs, but the form field bound below is
    // kKind in both cases.
    m_kind = new wxChoice(this, form.HasInputs() ? kKindHub : kKind, wxDefaultPosition, wxSize(300, -1));
    grid->Add(m_kind, 1, wxEXPAND);
    column->Add(grid, row_flags());
    auto *lower = new wxRadioButton(this, kLower, Tr("Alarm dolny"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    auto *upper = new wxRadioButton(this, kUpper, Tr("Alarm górny"));
    auto *sides = new wxBoxSizer(wxHORIZONTAL);
    sides->Add(lower, 0, wxRIGHT, 16);
    sides->Add(upper);
    column->Add(sides, row_flags());
    auto *value = new wxBoxSizer(wxHORIZONTAL);
    value->Add(new wxStaticText(this, wxID_ANY, Tr("Wartość progu")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    auto *threshold = new wxTextCtrl(this, kThreshold);
    value->Add(threshold, 1, wxEXPAND | wxRIGHT, 6);
    m_unit = new wxStaticText(this, kUnit, wxString(), wxDefaultPosition, wxSize(60, -1));
    value->Add(m_unit, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(value, row_flags());
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 8);
    binder().BindCheck(Tq237AlarmForm::kEnabled, enabled);
    binder().BindRadios(Tq237AlarmForm::kDirection, {lower, upper});
    binder().BindText(Tq237AlarmForm::kThreshold, threshold);
    // Without inputs no input box was made and m_input is null, so neither a binding nor a handler
    // is set up for it.
    if (m_input != nullptr) binder().BindChoice(Tq237AlarmForm::kInput, m_input);
    binder().BindChoice(Tq237AlarmForm::kKind, m_kind);
    // The kinds are filled in before the fit, so that the sizer measures the box with its items.
    FillKinds();
    SetSizerAndFit(column);
    m_kind->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) { OnKind(); });
    if (m_input != nullptr) m_input->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) { OnInput(); });
}

void CDialogTQ237AlarmSingle::FillKinds() {
    m_kind->Clear();
    for (const wxString &item : m_form.KindItems()) m_kind->Append(item);
    const long kind = m_form.Value(Tq237AlarmForm::kKind);
    // A kind outside the list, negative or, say, 9 with six items, leaves the box without a
    // selection; SetSelection must not get such an index.
    m_kind->SetSelection(kind >= 0 && kind < static_cast<long>(m_kind->GetCount()) ? static_cast<int>(kind)
                                                                                     : wxNOT_FOUND);
    m_unit->SetLabel(m_form.UnitText());
}

void CDialogTQ237AlarmSingle::OnKind() {
    // OnKindChanged works on the form, so the new kind has to be stored first; the unit text is
    // asked for after both.
    m_form.SetValue(Tq237AlarmForm::kKind, m_kind->GetSelection());
    m_form.OnKindChanged();
    m_unit->SetLabel(m_form.UnitText());
}

void CDialogTQ237AlarmSingle::OnInput() {
    const int input = m_input->GetSelection();
    // The event also comes when the same input is picked again; there is nothing to rebuild then.
    if (input == m_form.Value(Tq237AlarmForm::kInput)) return;
    // The marks of the kinds follow the chosen input; the kind stays.
    m_form.SetValue(Tq237AlarmForm::kInput, input);
    // FillKinds empties the box and selects again from the form, so without this line the choice
    // on screen would fall back to the kind the form held before.
    m_form.SetValue(Tq237AlarmForm::kKind, m_kind->GetSelection());
    FillKinds();
}

CDialogTQ237Alarms::CDialogTQ237Alarms(wxWindow *parent, Tq237AlarmsForm &form)
    : CFormDialog(parent, caption_of(form.Status()), form), m_form(form) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    m_alarming = new wxCheckBox(this, kAlarming, Tr("Alarmowanie aktywne"));
    m_sound = new wxCheckBox(this, kSound, Tr("Dźwiękowa sygnalizacja alarmowania"));
    column->Add(m_alarming, row_flags());
    column->Add(m_sound, row_flags());

    const Tq237AlarmTexts &texts = form.Status().Model().alarm_texts;
    const wxSize size = ConvertDialogToPixels(wxSize(form.HasInputs() ? 405 : 323, 200));
    m_list = make_list(this, kList, size, texts.column, texts.column_width, 5, m_cells);
    m_images = std::make_unique<wxImageList>(16, 16, true, 2);
    // The order matters: index 0 is the tick and 1 the cross, and Fill passes the form's
    // cells.image on as such an index.
    m_images->Add(wxArtProvider::GetBitmap(wxART_TICK_MARK, wxART_LIST, wxSize(16, 16)));
    m_images->Add(wxArtProvider::GetBitmap(wxART_CROSS_MARK, wxART_LIST, wxSize(16, 16)));
    m_list->SetImageLists(m_images.get(), nullptr, nullptr);
    column->Add(m_list, 1, wxEXPAND | wxALL, 8);

    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    m_edit = new wxButton(this, kEdit, Tr("Edytuj"));
    m_on = new wxButton(this, kOn, Tr("Włącz"));
    m_off = new wxButton(this, kOff, Tr("Wyłącz"));
    for (wxButton *b : {m_edit, m_on, m_off}) buttons->Add(b, 0, wxRIGHT, 6);
    column->Add(buttons, 0, wxLEFT | wxRIGHT, 8);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(column);

    binder().BindCheck(Tq237AlarmsForm::kAlarming, m_alarming);
    binder().BindCheck(Tq237AlarmsForm::kSound, m_sound);
    // The boxes must show the form's values before OnAlarming at the end, which reads m_alarming
    // to set the enabled states and fills the list for the first time.
    binder().ToWindow();
    m_edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { EditSelected(); });
    m_on->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
        const int row = SelectedRow();
        // An alarm that is already on is left alone, which also keeps the selection that Fill
        // would drop.
        if (row < 0 || m_form.Status().AlarmEnabled(row)) return;
        m_form.SetEnabled(row, true);
        Fill();
    });
    m_off->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
        const int row = SelectedRow();
        if (row < 0) return;
        m_form.SetEnabled(row, false);
        Fill();
    });
    m_alarming->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { OnAlarming(); });
    Bind(qvxEVT_REPORT_NOTIFY, &CDialogTQ237Alarms::OnNotify, this, kList);
    OnAlarming();
}

// The list lets go of the images before they go.
CDialogTQ237Alarms::~CDialogTQ237Alarms() { m_list->SetImageLists(nullptr, nullptr, nullptr); }

// Gives the form's row number, stored with the item by Fill, and not the item's position; -1 when
// nothing is selected, which the callers test or pass on to ButtonsFor.
int CDialogTQ237Alarms::SelectedRow() {
    const int item = m_list->GetFirstSelectedItem();
    return item < 0 ? -1 : static_cast<int>(m_list->GetItemData(item));
}

void CDialogTQ237Alarms::Fill() {
    // Rebuilding the list drops the selection, so the buttons that act on a row go off until a row
    // is selected again.
    for (wxButton *b : {m_edit, m_on, m_off}) b->Enable(false);
    m_list->DeleteAllItems();
    for (int row = 0; row < m_form.Rows(); row++) {
        const Tq237AlarmsForm::RowCells cells = m_form.Cells(row);
        // Column 0 takes cell 0 directly and not through m_cells, so the model's first caption
        // must not be 0. The other columns go through m_cells.
        const int item = m_list->InsertItem(m_list->GetItemCount(), cells.cells[0]);
        for (size_t column = 1; column < m_cells.size(); column++)
            m_list->SetItemText(item, static_cast<int>(column), cells.cells[m_cells[column]]);
        // The tick or cross goes with the activity, not the narrow number.
        m_list->SetItemImage(item, 1, cells.image);
        m_list->SetItemData(item, static_cast<uintptr_t>(row));
    }
    // Only now, since the widths are measured on the texts just inserted.
    fit_columns(this, m_list, 1);
}

// Runs after a selection change and after the alarming switch. The form decides which commands a
// row allows; here its answer is only passed to the buttons.
void CDialogTQ237Alarms::UpdateButtons() {
    // The form knows the switch only once it is read from its box.
    m_form.SetValue(Tq237AlarmsForm::kAlarming, m_alarming->GetValue() ? 1 : 0);
    const Tq237AlarmsForm::Buttons b = m_form.ButtonsFor(SelectedRow());
    m_edit->Enable(b.edit);
    m_on->Enable(b.on);
    m_off->Enable(b.off);
}

void CDialogTQ237Alarms::OnAlarming() {
    const bool on = m_alarming->GetValue();
    m_sound->Enable(on);
    m_list->Enable(on);
    // Fill comes before UpdateButtons because it turns the buttons off itself and would undo the
    // form's answer.
    Fill();
    UpdateButtons();
}

void CDialogTQ237Alarms::EditSelected() {
    const int row = SelectedRow();
    if (row < 0) return;
    // The edit runs on a form of its own for this row. Cancel returns before Take, so the list
    // form does not receive the result and the list keeps its selection.
    Tq237AlarmForm single(m_form.Status(), row);
    CDialogTQ237AlarmSingle dialog(this, single);
    if (dialog.ShowModal() != wxID_OK) return;
    m_form.Take(single);
    Fill();
}

void CDialogTQ237Alarms::OnNotify(CReportCtrlEvent &event) {
    if (event.GetCode() == RCN_ITEMCHANGED) {
        // Selecting a row is what brings the buttons back after Fill has turned them off.
        UpdateButtons();
    } else if (event.GetCode() == RCN_LBUTTONDBLCLK) {
        // After the click has settled the selection.
        CallAfter([this] { EditSelected(); });
    } else {
        event.Skip();
    }
    event.SetResult(0);
}

// The device and the memory must outlive the dialog, which does not free the memory. The block
// must hold at least the model's alarm_memory_size bytes, because Erase reads a new answer into
// it.
CDialogTQ237AlarmsMemory::CDialogTQ237AlarmsMemory(wxWindow *parent, CDeviceTQ237 &device, const Tq237Model &model,
                                                   uint16_t serial, void *memory)
    : wxDialog(parent, wxID_ANY, wxString::Format(LoadString(model.alarm_texts.history_caption), unsigned{serial})),
      m_device(device), m_model(model), m_memory(memory) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    const Tq237AlarmTexts &texts = model.alarm_texts;
    m_list = make_list(this, kList, ConvertDialogToPixels(wxSize(400, 200)), texts.history_column, texts.history_width,
                       7, m_cells);
    column->Add(m_list, 1, wxEXPAND | wxALL, 8);
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kErase, Tr("Skasuj historię alarmów")));
    buttons->AddStretchSpacer();
    auto *close = new wxButton(this, wxID_OK, Tr("Zamknij"));
    close->SetDefault();
    buttons->Add(close);
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(column);
    // There is no cancel button, so Escape and the window's close box are made to act as
    // "Zamknij".
    SetEscapeId(wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Erase(); }, kErase);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { FinishDialog(*this, wxID_OK); }, wxID_OK);
    Fill();
}

CDialogTQ237AlarmsMemory::~CDialogTQ237AlarmsMemory() = default;

void CDialogTQ237AlarmsMemory::Fill() {
    m_list->DeleteAllItems();
    // The events are decoded from m_memory on each call, so after Erase has read the block again a
    // new Fill is enough to show it.
    const auto rows = Tq237HistoryRows(m_model, m_model.alarm_events(m_memory));
    for (size_t r = 0; r < rows.size(); r++) {
        const int item = m_list->InsertItem(m_list->GetItemCount(), rows[r][0]);
        // Here too cell 0 goes straight to column 0 and the rest through m_cells, which skips the
        // columns the model has no caption for.
        for (size_t c = 1; c < m_cells.size(); c++) m_list->SetItemText(item, static_cast<int>(c), rows[r][m_cells[c]]);
        m_list->SetItemData(item, r);
    }
    fit_columns(this, m_list, -1);
}

void CDialogTQ237AlarmsMemory::Erase() {
    // Without communication nothing is asked and nothing is sent, and the list stays as it is.
    if (!m_device.CheckCommunication()) return;
    // Tq237EraseAlarmHistory decides the course; the two lambdas lend it the question to the user
    // and the way to send a command.
    const bool read = Tq237EraseAlarmHistory(
        [this] { return m_device.Ask(kTq237EraseAlarmsQuestion, wxICON_QUESTION, true); },
        [this](uint32_t code) {
            // Code 12 is sent with the erasing caption and no answer buffer. Any other code is
            // sent as 11, the read whose answer is unpacked over m_memory.
            if (code == 12) return m_device.Send(12, kTq237ErasingCaption);
            return m_device.Send({.code = 11, .caption = kTq237ReadingCaption, .answer = m_memory,
                                  .answer_size = m_model.alarm_memory_size,
                                  .unmarshal = m_model.marshal_alarm_memory});
        });
    // The list is rebuilt only when the helper reports success; otherwise it keeps its earlier
    // rows.
    if (read) Fill();
}

bool RunTq237AlarmsDialog(Tq237AlarmsForm &form) {
    // Without an application object or a top window the dialog simply has no owner.
    wxWindow *owner = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    CDialogTQ237Alarms dialog(owner, form);
    // Row changes go to the form as they are made, before OK, so this result and not the form's
    // state tells whether the user accepted them.
    return dialog.ShowModal() == wxID_OK;
}
