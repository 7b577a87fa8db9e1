/*
 * Builds the graph settings dialog and its two small helpers, for an axis range and a profile
 * name, as wxWidgets windows over form objects that hold the state. Buttons, activated rows and
 * the preset and profile choices take one path: the window's edits are read into the form, the
 * form does the work, and Refill writes the result back to the controls. List selections, pickers
 * and radio buttons go into the form directly, without a refill. The forms are held by reference
 * and must outlive their dialogs. Form texts kept in CP1250 are converted on their way to and from
 * the controls.
 */
#include "qvxcwin/graph/CDialogLogDataGraph.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dateevt.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/valtext.h>

#include "qvxcwin/controls/CDatePicker.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// Without wxLC_SINGLE_SEL several rows can be selected at once, which is why each row of the form
// carries its own selected mark.
const long kListStyle = wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN;


// The value counts seconds since the epoch and wxDateTime shows it in local time, so combine()
// gets the same value back from the pickers.
wxDateTime to_datetime(int64_t t) { return wxDateTime(static_cast<time_t>(t)); }

// One end's value from its date picker and its time picker (local time).
int64_t combine(const wxDateTime &date, const wxDateTime &time) {
    // Only the day comes from the first argument and only the clock from the second: 5 March at
    // any hour combined with any day at 14:30:00 gives 5 March 14:30:00.
    wxDateTime v(date.GetDay(), date.GetMonth(), date.GetYear(), time.GetHour(), time.GetMinute(), time.GetSecond());
    // A combination that is no valid time becomes 0.
    return v.IsValid() ? static_cast<int64_t>(v.GetTicks()) : 0;
}

// The row of a dialog's two closing buttons.
wxSizer *closing_buttons(wxWindow *parent, const wxString &ok, const wxString &cancel) {
    // Realize() arranges the buttons in the platform's order, so both must be added before it. The
    // standard ids let wxDialog do the closing: OK first validates and transfers the data, Cancel
    // does not.
    auto *buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(parent, wxID_OK, ok));
    buttons->AddButton(new wxButton(parent, wxID_CANCEL, cancel));
    buttons->Realize();
    return buttons;
}

// Sets one further cell of a row; the row must already have been created with InsertItem.
void fill_column(wxListCtrl *list, long row, int column, const std::string &text) {
    list->SetItem(row, column, FromCp1250(text));
}

}  // namespace

CDialogLogDataGraph::CDialogLogDataGraph(wxWindow *parent, GraphDialogForm &form)
    : CFormDialog(parent, Tr("Konfiguracja wykresu"), form), m_form(form) {
    // The form asks its questions through these two callbacks, so it needs no knowledge of
    // windows. They capture this dialog as the parent and are set before Init() so that they are
    // in place from the form's first step on.
    m_form.ask_profile_name = [this](std::string &name) { return RunProfileNameDialog(this, name); };
    m_form.ask_axis_range = [this](AxisRangeForm &f) { return RunAxisRangeDialog(this, f); };
    m_form.Init();

    auto *top = new wxBoxSizer(wxVERTICAL);
    // Profiles.
    auto *profiles = new wxBoxSizer(wxHORIZONTAL);
    profiles->Add(new wxStaticText(this, wxID_ANY, Tr("Schemat:")), 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 5);
    m_profile = new wxChoice(this, kGraphProfileCombo, wxDefaultPosition, wxSize(220, -1));
    profiles->Add(m_profile, 1, wxRIGHT, 5);
    profiles->Add(new wxButton(this, kGraphSaveProfile, Tr("Zapisz schemat")), 0, wxRIGHT, 5);
    profiles->Add(new wxButton(this, kGraphDeleteProfile, Tr("Usuń schemat")));
    top->Add(profiles, 0, wxEXPAND | wxALL, 8);

    // The two series lists with the moves between them, and the axes.
    auto *series = new wxBoxSizer(wxHORIZONTAL);
    auto *left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, Tr("Dostępne serie danych:")));
    m_available = MakeList(this, kGraphAvailable, wxSize(200, 200));
    m_available->InsertColumn(0, LoadString(5069));
    left->Add(m_available, 1, wxEXPAND);
    series->Add(left, 1, wxEXPAND | wxRIGHT, 5);
    auto *moves = new wxBoxSizer(wxVERTICAL);
    moves->Add(new wxButton(this, kGraphAdd, "->", wxDefaultPosition, wxSize(40, -1)), 0, wxBOTTOM, 5);
    moves->Add(new wxButton(this, kGraphRemove, "<-", wxDefaultPosition, wxSize(40, -1)));
    series->Add(moves, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 5);
    auto *right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, wxID_ANY, Tr("Serie danych wybrane do wykresu:")));
    // Created directly and not through MakeList, because it is of another class; the style is the
    // same.
    m_selected = new CListControlWithColor(this, kGraphSelected, wxDefaultPosition, wxSize(240, 200),
                                           kListStyle);
    m_selected->InsertColumn(0, LoadString(5069));
    m_selected->InsertColumn(1, LoadString(5111));
    right->Add(m_selected, 1, wxEXPAND);
    right->Add(new wxButton(this, kGraphChangeColour, Tr("Zmień kolor wybranej serii")), 0, wxTOP, 5);
    series->Add(right, 1, wxEXPAND | wxRIGHT, 5);
    auto *axes = new wxBoxSizer(wxVERTICAL);
    axes->Add(new wxStaticText(this, wxID_ANY, Tr("Osie Y wykresu:")));
    m_axes = MakeList(this, kGraphAxes, wxSize(280, 200));
    // The order of the ids is the order of the columns: Refill writes name, unit, minimum and
    // maximum into columns 0 to 3.
    for (unsigned id : {5108u, 5112u, 5109u, 5110u}) m_axes->AppendColumn(LoadString(id));
    axes->Add(m_axes, 1, wxEXPAND);
    axes->Add(new wxButton(this, kGraphChangeAxis, Tr("Zmień zakres wybranej osi")), 0, wxTOP, 5);
    series->Add(axes, 1, wxEXPAND);
    top->Add(series, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    // Time range and time axis.
    auto *bottom = new wxBoxSizer(wxHORIZONTAL);
    // Each box's contents keep a margin from its frame: GTK draws the frame
    // where the sizer puts the box's edge.
    auto *range = new wxStaticBoxSizer(wxVERTICAL, this, Tr("Przedział czasu"));
    auto *in_range = new wxBoxSizer(wxVERTICAL);
    range->Add(in_range, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    m_preset = new wxChoice(range->GetStaticBox(), kGraphPreset);
    // Appended in preset order, so the index in the choice is the preset number; Refill and
    // OnPresetChoice pass it on unchanged.
    for (int i = 0; i < kPresetCount; i++) m_preset->Append(LoadString(TimeRangePresetText(i)));
    in_range->Add(m_preset, 0, wxEXPAND | wxBOTTOM, 5);
    auto *grid = new wxFlexGridSizer(3, 5, 5);
    // Fills one row of the three-column grid with a label, a date picker and a time picker, and
    // hands the two pickers back through the pointers.
    auto picker_row = [&](const char *label, int date_id, int time_id, CDatePicker **date, wxTimePickerCtrl **time) {
        grid->Add(new wxStaticText(range->GetStaticBox(), wxID_ANY, Tr(label)), 0, wxALIGN_CENTRE_VERTICAL);
        *date = new CDatePicker(range->GetStaticBox(), date_id);
        *time = new wxTimePickerCtrl(range->GetStaticBox(), time_id);
        grid->Add(*date);
        grid->Add(*time);
    };
    picker_row(N_("Od:"), kGraphFromDate, kGraphFromTime, &m_fromDate, &m_fromTime);
    picker_row(N_("Do:"), kGraphToDate, kGraphToTime, &m_toDate, &m_toTime);
    in_range->Add(grid);
    in_range->Add(new wxStaticText(range->GetStaticBox(), wxID_ANY, Tr("Dostępny przedział czasu:")), 0, wxTOP, 5);
    // The placeholder has the length of a full date and time, so SetSizerAndFit reserves enough
    // width before Refill puts in the real text.
    m_availableFrom = new wxStaticText(range->GetStaticBox(), kGraphAvailableFrom, "XXXX.XX.XX XX:XX:XX");
    m_availableTo = new wxStaticText(range->GetStaticBox(), kGraphAvailableTo, "XXXX.XX.XX XX:XX:XX");
    in_range->Add(m_availableFrom);
    in_range->Add(m_availableTo);
    bottom->Add(range, 1, wxEXPAND | wxRIGHT, 5);

    auto *xaxis = new wxStaticBoxSizer(wxVERTICAL, this, Tr("Oś X"));
    wxWindow *box = xaxis->GetStaticBox();
    auto *in_xaxis = new wxBoxSizer(wxVERTICAL);
    xaxis->Add(in_xaxis, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    // wxRB_GROUP starts a group that the next two buttons join, so choosing one clears the others.
    auto *whole = new wxRadioButton(box, 1426, Tr("Cały zakres czasu na osi  X"), wxDefaultPosition, wxDefaultSize,
                                    wxRB_GROUP);
    auto *length = new wxRadioButton(box, 1427, Tr("Oś X o zadanej długości"));
    auto *step = new wxRadioButton(box, 1429, Tr("Oś X z zadanym krokiem"));
    // Lets through digits only, so neither a sign nor a decimal point can be typed into the
    // minutes. Each text control keeps its own copy of the validator.
    wxTextValidator digits(wxFILTER_DIGITS);
    m_length = new wxTextCtrl(box, kGraphXAxisLength, wxEmptyString, wxDefaultPosition, wxSize(80, -1), 0, digits);
    m_step = new wxTextCtrl(box, kGraphXAxisStep, wxEmptyString, wxDefaultPosition, wxSize(80, -1), 0, digits);
    in_xaxis->Add(whole);
    in_xaxis->Add(length, 0, wxTOP, 5);
    auto *length_row = new wxBoxSizer(wxHORIZONTAL);
    length_row->Add(new wxStaticText(box, wxID_ANY, Tr("Długość osi X:")), 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 5);
    length_row->Add(m_length);
    length_row->Add(new wxStaticText(box, wxID_ANY, "min"), 0, wxALIGN_CENTRE_VERTICAL | wxLEFT, 5);
    in_xaxis->Add(length_row, 0, wxLEFT, 20);
    in_xaxis->Add(step, 0, wxTOP, 5);
    auto *step_row = new wxBoxSizer(wxHORIZONTAL);
    step_row->Add(new wxStaticText(box, wxID_ANY, Tr("Krok osi X:")), 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 5);
    step_row->Add(m_step);
    step_row->Add(new wxStaticText(box, wxID_ANY, "min"), 0, wxALIGN_CENTRE_VERTICAL | wxLEFT, 5);
    in_xaxis->Add(step_row, 0, wxLEFT, 20);
    bottom->Add(xaxis, 0, wxEXPAND);
    top->Add(bottom, 0, wxEXPAND | wxALL, 8);

    // Edit mode changes only the captions; the ids, and so the result of ShowModal, are the same
    // in both modes.
    top->Add(closing_buttons(this, m_form.m_editMode ? Tr("Ok") : Tr("Pokaż"),
                             m_form.m_editMode ? LoadString(1590) : Tr("Zamknij")),
             0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    // The order whole, length, step agrees with the modes 0, 1 and 2 that OnRadio gives to the
    // form.
    binder().BindRadios(kGraphXAxisMode, {whole, length, step});
    binder().BindText(kGraphXAxisLength, m_length);
    binder().BindText(kGraphXAxisStep, m_step);

    for (int id : {kGraphSaveProfile, kGraphDeleteProfile, kGraphAdd, kGraphRemove, kGraphChangeColour, kGraphChangeAxis})
        Bind(wxEVT_BUTTON, &CDialogLogDataGraph::OnButton, this, id);
    // The three lists share their handlers, which tell them apart by the event's object. The cast
    // gives the braced list one element type.
    for (wxListCtrl *list : {m_available, static_cast<wxListCtrl *>(m_selected), m_axes}) {
        list->Bind(wxEVT_LIST_ITEM_SELECTED, &CDialogLogDataGraph::OnListSelection, this);
        list->Bind(wxEVT_LIST_ITEM_DESELECTED, &CDialogLogDataGraph::OnListSelection, this);
        list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CDialogLogDataGraph::OnListActivated, this);
    }
    m_preset->Bind(wxEVT_CHOICE, &CDialogLogDataGraph::OnPresetChoice, this);
    m_profile->Bind(wxEVT_CHOICE, &CDialogLogDataGraph::OnProfileChoice, this);
    // All four pickers lead to OnPicker, which tells the two ends apart by id.
    for (wxWindow *picker : std::initializer_list<wxWindow *>{m_fromDate, m_toDate})
        picker->Bind(wxEVT_DATE_CHANGED, &CDialogLogDataGraph::OnPicker, this);
    for (wxWindow *picker : std::initializer_list<wxWindow *>{m_fromTime, m_toTime})
        picker->Bind(wxEVT_TIME_CHANGED, &CDialogLogDataGraph::OnPicker, this);
    for (wxRadioButton *r : {whole, length, step}) r->Bind(wxEVT_RADIOBUTTON, &CDialogLogDataGraph::OnRadio, this);
    // The widths are taken from the client sizes, which are settled only after SetSizerAndFit. The
    // data follows last, when every control that Refill touches exists.
    SetColumnWidths();
    TransferDataToWindow();
    Refill();
}

CDialogLogDataGraph::~CDialogLogDataGraph() {
    // The form outlives the dialog: its questions must not reach it.
    m_form.ask_profile_name = nullptr;
    m_form.ask_axis_range = nullptr;
}

wxListCtrl *CDialogLogDataGraph::MakeList(wxWindow *parent, int id, const wxSize &size) {
    return new wxListCtrl(parent, id, wxDefaultPosition, size, kListStyle);
}

void CDialogLogDataGraph::SetColumnWidths() {
    const int available = m_available->GetClientSize().x;
    m_available->SetColumnWidth(0, available);
    // The colour column is as wide as a sample text in the list's font, and the name column takes
    // what is left.
    const int colour = m_selected->GetTextExtent(" XXXXX ").x;
    m_selected->SetColumnWidth(1, colour);
    m_selected->SetColumnWidth(0, m_selected->GetClientSize().x - colour);
    const int w = m_axes->GetClientSize().x;
    // The last column takes the remainder of the division: with a width of 283 the first three get
    // 70 each and the fourth 73, so no strip stays uncovered.
    for (int c = 0; c < 3; c++) m_axes->SetColumnWidth(c, w / 4);
    m_axes->SetColumnWidth(3, w - 3 * (w / 4));
}

void CDialogLogDataGraph::Refill() {
    // Selecting rows from code sends selection events too. OnListSelection must ignore them: with
    // rows 0 and 2 marked, the event for row 0 would find row 2 not yet inserted and clear its
    // mark in the form.
    m_refilling = true;
    GraphDialogForm &f = m_form;
    auto fill_rows = [](wxListCtrl *list, const std::vector<SeriesListRow> &rows) {
        list->DeleteAllItems();
        for (size_t i = 0; i < rows.size(); i++) {
            // Rows are inserted in the order of the vector and the list is not sorted, so a row's
            // number is its index in the form. Both list handlers depend on that.
            const long row = list->InsertItem(static_cast<long>(i), FromCp1250(rows[i].text));
            list->SetItemData(row, static_cast<long>(rows[i].data));
            if (rows[i].selected) list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        }
    };
    fill_rows(m_available, f.lists.available);
    fill_rows(m_selected, f.lists.selected);
    // Called once the rows and their data are in place.
    m_selected->UpdateSwatches();
    m_axes->DeleteAllItems();
    for (size_t i = 0; i < f.axis_rows.size(); i++) {
        const GraphAxisRow &r = f.axis_rows[i];
        const long row = m_axes->InsertItem(static_cast<long>(i), FromCp1250(r.name));
        fill_column(m_axes, row, 1, r.unit);
        fill_column(m_axes, row, 2, r.min);
        fill_column(m_axes, row, 3, r.max);
        if (r.selected) m_axes->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    m_profile->Clear();
    for (const std::string &name : f.profiles.names) m_profile->Append(FromCp1250(name));
    // Clear() has dropped the old entries along with the selection, so it is set again after the
    // names are appended.
    m_profile->SetSelection(f.profiles.selection);
    // The buttons are not kept as members; they are found by id here and in OnListSelection.
    FindWindow(kGraphDeleteProfile)->Enable(f.profiles.delete_enabled);
    FindWindow(kGraphAdd)->Enable(f.CanAdd());
    FindWindow(kGraphRemove)->Enable(f.CanRemove());
    FindWindow(kGraphChangeColour)->Enable(f.CanChangeColour());
    FindWindow(kGraphChangeAxis)->Enable(f.CanChangeAxis());
    // A number outside 0 .. kPresetCount - 1 leaves the choice without a selection.
    m_preset->SetSelection(f.m_preset >= 0 && f.m_preset < kPresetCount ? f.m_preset : wxNOT_FOUND);
    // Both pickers of an end receive the whole value and each shows its part of it.
    m_fromDate->SetValue(to_datetime(f.picker_from));
    m_fromTime->SetValue(to_datetime(f.picker_from));
    m_toDate->SetValue(to_datetime(f.picker_to));
    m_toTime->SetValue(to_datetime(f.picker_to));
    m_fromDate->Enable(f.from_enabled);
    m_fromTime->Enable(f.from_enabled);
    m_toDate->Enable(f.to_enabled);
    m_toTime->Enable(f.to_enabled);
    m_availableFrom->SetLabel(FromCp1250(f.AvailableFromText()));
    m_availableTo->SetLabel(FromCp1250(f.AvailableToText()));
    // Puts the bound fields, which are the axis mode and the two minute values, back on screen
    // before the edits are enabled to suit.
    binder().ToWindow();
    m_length->Enable(f.LengthEnabled());
    m_step->Enable(f.StepEnabled());
    m_refilling = false;
}

// Two steps in a fixed order: the binder stores the controls' contents in the form's fields, then
// the form derives its members from those fields. Handlers that end in Refill call this first, or
// Refill would overwrite what the user has just typed.
void CDialogLogDataGraph::FromWindow() {
    binder().FromWindow();
    m_form.MembersFromFields();
}

// Reads the window, runs the one form operation that belongs to the control id, and shows the
// result. An unknown id still reads the window but changes nothing else and refills nothing.
void CDialogLogDataGraph::Do(int control) {
    FromWindow();
    switch (control) {
    case kGraphSaveProfile:
        m_form.SaveProfile();
        break;
    case kGraphDeleteProfile:
        m_form.DeleteProfile();
        break;
    case kGraphAdd:
        m_form.OnAddSeries();
        break;
    case kGraphRemove:
        m_form.OnRemoveSeries();
        break;
    case kGraphChangeColour:
        m_form.OnChangeColour();
        break;
    case kGraphChangeAxis:
        m_form.OnChangeAxisRange();
        break;
    default:
        return;
    }
    // The reverse of MembersFromFields: what the operation changed must reach the fields before
    // Refill shows them, or the window would get the old field values.
    m_form.FieldsFromMembers();
    Refill();
}

void CDialogLogDataGraph::OnButton(wxCommandEvent &event) { Do(event.GetId()); }

// Reads the state of every row again instead of the one named by the event, so selecting,
// deselecting and multiple selection are all handled alike.
void CDialogLogDataGraph::OnListSelection(wxListEvent &event) {
    if (m_refilling) return;
    auto *list = dynamic_cast<wxListCtrl *>(event.GetEventObject());
    auto mark = [list](auto &rows) {
        for (size_t i = 0; i < rows.size(); i++)
            rows[i].selected = list->GetItemState(static_cast<long>(i), wxLIST_STATE_SELECTED) != 0;
    };
    if (list == m_available)
        mark(m_form.lists.available);
    else if (list == m_selected)
        mark(m_form.lists.selected);
    else if (list == m_axes)
        mark(m_form.axis_rows);
    // Only the buttons that depend on the selection are updated; a Refill would delete and
    // reinsert the very rows being selected.
    FindWindow(kGraphAdd)->Enable(m_form.CanAdd());
    FindWindow(kGraphRemove)->Enable(m_form.CanRemove());
    FindWindow(kGraphChangeColour)->Enable(m_form.CanChangeColour());
    FindWindow(kGraphChangeAxis)->Enable(m_form.CanChangeAxis());
}

// A double click or Enter acts on that row alone. If rows 1 and 3 are selected and row 3 is
// activated, only row 3 stays marked in the form before Do() runs. Do() reads the bound fields and
// not the list, so the mark holds.
void CDialogLogDataGraph::OnListActivated(wxListEvent &event) {
    const long row = event.GetIndex();
    auto *list = dynamic_cast<wxListCtrl *>(event.GetEventObject());
    auto only = [row](auto &rows) {
        for (size_t i = 0; i < rows.size(); i++) rows[i].selected = static_cast<long>(i) == row;
    };
    if (list == m_available) {
        only(m_form.lists.available);
        Do(kGraphAdd);
    } else if (list == m_selected) {
        only(m_form.lists.selected);
        Do(kGraphRemove);
    } else if (list == m_axes) {
        only(m_form.axis_rows);
        Do(kGraphChangeAxis);
    }
}

// The minutes typed so far are taken over first, because the Refill at the end writes those fields
// again.
void CDialogLogDataGraph::OnPresetChoice(wxCommandEvent &event) {
    FromWindow();
    m_form.OnTimeRangeChange(event.GetSelection());
    Refill();
}

// The combo is filled from profiles.names in order and is not sorted, so the selection is an index
// into those names.
void CDialogLogDataGraph::OnProfileChoice(wxCommandEvent &event) {
    FromWindow();
    m_form.LoadProfile(event.GetSelection());
    Refill();
}

void CDialogLogDataGraph::OnPicker(wxDateEvent &event) {
    // Refill sets the pickers one after another; an event in between would combine a new date with
    // an old time and store that in the form.
    if (m_refilling) return;
    // Both pickers of an end hold one value: the date of the one, the time
    // of the other.
    const int id = event.GetId();
    // A change of either picker sends the whole value: moving the date from 5 to 6 March while the
    // time shows 08:15 gives 6 March 08:15.
    if (id == kGraphFromDate || id == kGraphFromTime) {
        m_form.SetPickerFrom(combine(m_fromDate->GetValue(), m_fromTime->GetValue()));
    } else {
        m_form.SetPickerTo(combine(m_toDate->GetValue(), m_toTime->GetValue()));
    }
}

void CDialogLogDataGraph::OnRadio(wxCommandEvent &event) {
    const int id = event.GetId();
    // Button 1427 gives mode 1, 1429 gives mode 2, and 1426 falls through to 0. Only the enabling
    // of the edits follows, so the minutes already typed stay in the window.
    m_form.OnXAxisMode(id == 1427 ? 1 : id == 1429 ? 2 : 0);
    m_length->Enable(m_form.LengthEnabled());
    m_step->Enable(m_form.StepEnabled());
}

// Called by wxDialog on OK; false keeps the dialog open. The form takes the choice only after the
// base class has accepted the fields.
bool CDialogLogDataGraph::TransferDataFromWindow() {
    if (!CFormDialog::TransferDataFromWindow()) return false;
    m_form.TakeChoice();
    return true;
}

// The dialog lives only for this call, so its destructor has removed the callbacks before the
// caller gets the form back.
bool RunGraphSettingsDialog(wxWindow *parent, GraphDialogForm &form) {
    CDialogLogDataGraph dialog(parent, form);
    return dialog.ShowModal() == wxID_OK;
}

CDialogLogDataGraphAxisRange::CDialogLogDataGraphAxisRange(wxWindow *parent, AxisRangeForm &form)
    : CFormDialog(parent, Tr("Zakres osi Y wykresu"), form), m_form(form) {
    auto *top = new wxBoxSizer(wxVERTICAL);
    // FormError serves here only to put the axis name into string 5115 for the box's title; no
    // error is reported.
    auto *group = new wxStaticBoxSizer(wxVERTICAL, this,
                                       FormError{5115, {FromCp1250(form.m_axisName)}, 0}.Text());
    wxWindow *box = group->GetStaticBox();
    m_auto = new wxCheckBox(box, AxisRangeForm::kAuto, Tr("Zakres osi Y dobierany automatycznie"));
    group->Add(m_auto, 0, wxBOTTOM, 8);
    auto *grid = new wxFlexGridSizer(3, 5, 5);
    m_min = new wxTextCtrl(box, AxisRangeForm::kMin);
    m_max = new wxTextCtrl(box, AxisRangeForm::kMax);
    grid->Add(new wxStaticText(box, wxID_ANY, Tr("Minimum:")), 0, wxALIGN_CENTRE_VERTICAL);
    grid->Add(m_min);
    grid->Add(new wxStaticText(box, 1094, FromCp1250(form.m_unit)), 0, wxALIGN_CENTRE_VERTICAL);
    grid->Add(new wxStaticText(box, wxID_ANY, Tr("Maksimum:")), 0, wxALIGN_CENTRE_VERTICAL);
    grid->Add(m_max);
    grid->Add(new wxStaticText(box, 1095, FromCp1250(form.m_unit)), 0, wxALIGN_CENTRE_VERTICAL);
    group->Add(grid);
    top->Add(group, 1, wxEXPAND | wxALL, 8);
    top->Add(closing_buttons(this, "OK", LoadString(1590)), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    binder().BindCheck(AxisRangeForm::kAuto, m_auto);
    binder().BindText(AxisRangeForm::kMin, m_min);
    binder().BindText(AxisRangeForm::kMax, m_max);
    m_auto->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { UpdateEdits(); });
    // A virtual call from the constructor reaches this class's own override, so the edits are also
    // enabled or disabled to match the check box.
    TransferDataToWindow();
}

// Setting the check box from code sends no wxEVT_CHECKBOX, so the edits have to be brought into
// line here as well as in the event handler.
bool CDialogLogDataGraphAxisRange::TransferDataToWindow() {
    const bool ok = CFormDialog::TransferDataToWindow();
    UpdateEdits();
    return ok;
}

void CDialogLogDataGraphAxisRange::UpdateEdits() {
    m_min->Enable(!m_auto->GetValue());
    m_max->Enable(!m_auto->GetValue());
}

// Store() runs only once the base class has accepted the fields; otherwise the dialog stays open.
bool CDialogLogDataGraphAxisRange::TransferDataFromWindow() {
    if (!CFormDialog::TransferDataFromWindow()) return false;
    m_form.Store();
    return true;
}

bool RunAxisRangeDialog(wxWindow *parent, AxisRangeForm &form) {
    CDialogLogDataGraphAxisRange dialog(parent, form);
    return dialog.ShowModal() == wxID_OK;
}

CDialogLogDataProfileSave::CDialogLogDataProfileSave(wxWindow *parent, FormModel &form)
    : CFormDialog(parent, Tr("Zapisz schemat"), form) {
    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, Tr("Podaj nazwę schematu:")), 0, wxALL, 8);
    m_name = new wxTextCtrl(this, kName, wxEmptyString, wxDefaultPosition, wxSize(280, -1));
    top->Add(m_name, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(closing_buttons(this, "OK", LoadString(1590)), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    binder().BindText(kName, m_name);
    // Bound after the buttons are made, because loading the field may already send a text event
    // and UpdateOk uses the OK button without checking that it was found.
    m_name->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { UpdateOk(); });
    TransferDataToWindow();
    // Sets the button for the starting name, whether or not the transfer has sent an event.
    UpdateOk();
}

// Runs on each change of the text, so the model always holds the name as it stands in the field.
void CDialogLogDataProfileSave::UpdateOk() {
    binder().model().SetText(kName, m_name->GetValue());
    FindWindow(wxID_OK)->Enable(!m_name->GetValue().empty());
}

bool CDialogLogDataProfileSave::TransferDataFromWindow() {
    if (!CFormDialog::TransferDataFromWindow()) return false;
    // A trial conversion whose bytes are dropped; the caller's name is converted in
    // RunProfileNameDialog. On failure the message is shown, the cursor returns to the field and
    // the dialog stays open for another name.
    std::string bytes;
    wxString error;
    if (!ToCp1250(m_name->GetValue(), bytes, &error)) {
        GetPrompt().Message(error, wxOK | wxICON_ERROR, this);
        m_name->SetFocus();
        return false;
    }
    return true;
}

// The name goes in as the proposal and comes out as the answer, both in CP1250. After a cancel it
// is left as it was.
bool RunProfileNameDialog(wxWindow *parent, std::string &name) {
    // Declared before the dialog, which keeps a reference to it, so it is destroyed after the
    // dialog.
    FormModel form;
    form.SetText(CDialogLogDataProfileSave::kName, FromCp1250(name));
    CDialogLogDataProfileSave dialog(parent, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    wxString error;
    return ToCp1250(form.Text(CDialogLogDataProfileSave::kName), name, &error);
}
