/*
 * Builds the modal dialogs for calculations, reports, histogram settings and a time range, and
 * runs each on a form object that holds the state. A Run function fills a form from the caller's
 * values, shows the dialog and copies the results back after OK. While a dialog is open, an action
 * first moves the controls' contents into the form, lets the form change itself, and then Refill
 * writes the form back to the window. Date and time pickers travel separately through
 * TimeRangeControls, beside the binder that carries the other bound fields. Derived constructors
 * add their own controls first and call Complete last.
 */
#include "qvxcwin/logview/AnalysisDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dateevt.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include "qvxcwin/controls/CDatePicker.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/graph/CDialogLogDataGraph.h"
#include "qvxcwin/graph/GraphEnvironment.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// Whole seconds of the program's clock; the milliseconds are cut off, so 1999 ms gives 1.
int64_t Now() { return GetClock().WallMs() / 1000; }

wxDateTime ToDateTime(int64_t t) { return wxDateTime(static_cast<time_t>(t)); }

// Takes the day from one picker and the time of day from the other and reads them together as
// local time. A combination that is no valid moment gives 0.
int64_t Combine(const wxDateTime &date, const wxDateTime &time) {
    wxDateTime v(date.GetDay(), date.GetMonth(), date.GetYear(), time.GetHour(), time.GetMinute(), time.GetSecond());
    return v.IsValid() ? static_cast<int64_t>(v.GetTicks()) : 0;
}

wxString DateTimeText(int64_t t) { return FromCp1250(GetGraphEnvironment().Options().data.DateTime(t)); }

// Read from the options at each call, so a dialog opened after a settings change gets the new
// character.
char Separator() { return GetGraphEnvironment().Options().data.decimal_separator; }

// The standard identifiers matter more than the labels: the Run functions compare the result of
// ShowModal with wxID_OK. Realize arranges the buttons in the platform's order and has to follow
// the last AddButton.
wxSizer *ClosingButtons(wxWindow *parent, const wxString &ok, const wxString &cancel) {
    auto *buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(parent, wxID_OK, ok));
    buttons->AddButton(new wxButton(parent, wxID_CANCEL, cancel));
    buttons->Realize();
    return buttons;
}

wxListCtrl *MakeList(wxWindow *parent, int id) {
    auto *list = new wxListCtrl(parent, id, wxDefaultPosition, wxSize(200, 180),
                                wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN);
    // The column gets its real width in Complete, when the list has its final size.
    list->InsertColumn(0, LoadString(5069));  // "Zmienna"
    return list;
}

// Shared by the report dialog and the dialogs that have just a time range; the calculation dialog
// passes numbers of its own.
const TimeRangeIds kRangeIds{1051, 1050, 1053, 1052, 1054, 1055, 1056};

}  // namespace

// --- time range ---------------------------------------------------------------------

TimeRangeControls::TimeRangeControls(wxWindow *parent, wxSizer *sizer, const TimeRangeIds &ids,
                                     const wxString &chosen_label) {
    auto *box = new wxStaticBoxSizer(wxVERTICAL, parent, chosen_label);
    // The controls are children of the box itself, not of the dialog, as wxWidgets expects for the
    // contents of a static box.
    wxWindow *inside = box->GetStaticBox();
    // The contents keep a margin from the frame: GTK draws the frame where
    // the sizer puts the box's edge.
    auto *items = new wxBoxSizer(wxVERTICAL);
    box->Add(items, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    preset = new wxChoice(inside, ids.preset);
    // The position in the list is the preset's number: Show selects by it and the choice handlers
    // pass the selected position on as the preset. The texts must therefore stay in numeric order.
    for (int i = 0; i < kPresetCount; i++) preset->Append(LoadString(TimeRangePresetText(i)));
    items->Add(preset, 0, wxEXPAND | wxBOTTOM, 5);
    auto *grid = new wxFlexGridSizer(3, 5, 5);
    // Adds one line of the three-column grid (label, date, time) and stores the new pickers
    // through the two pointer arguments, so the same code fills the from and the to members.
    auto row = [&](const char *label, int date_id, int time_id, CDatePicker **date, wxTimePickerCtrl **time) {
        grid->Add(new wxStaticText(inside, wxID_ANY, Tr(label)), 0, wxALIGN_CENTRE_VERTICAL);
        *date = new CDatePicker(inside, date_id);
        *time = new wxTimePickerCtrl(inside, time_id);
        grid->Add(*date);
        grid->Add(*time);
    };
    row(N_("Od:"), ids.from_date, ids.from_time, &from_date, &from_time);
    row(N_("Do:"), ids.to_date, ids.to_time, &to_date, &to_time);
    items->Add(grid);
    items->Add(new wxStaticText(inside, wxID_ANY, Tr("Dostępny przedział czasu:")), 0, wxTOP, 8);
    // The placeholder is as long as a formatted date and time. The dialogs are fitted to their
    // contents before Show sets the real labels, so this text reserves the room for them.
    available_from = new wxStaticText(inside, ids.available_from, "XXXX.XX.XX XX:XX:XX");
    available_to = new wxStaticText(inside, ids.available_to, "XXXX.XX.XX XX:XX:XX");
    items->Add(available_from);
    items->Add(available_to);
    sizer->Add(box, 0, wxEXPAND | wxALL, 8);
}

// Writes the chosen range into the pickers and the available range into the two labels. Each
// moment goes to both of its pickers, of which one shows the day and the other the time.
void TimeRangeControls::Show(const TimeRangeChoice &range, bool from_enabled, bool to_enabled,
                             int64_t from, int64_t to) {
    // A preset outside 0 to kPresetCount - 1 leaves the choice empty instead of passing a bad
    // position to the control.
    preset->SetSelection(range.preset >= 0 && range.preset < kPresetCount ? range.preset : wxNOT_FOUND);
    from_date->SetValue(ToDateTime(range.from));
    from_time->SetValue(ToDateTime(range.from));
    to_date->SetValue(ToDateTime(range.to));
    to_time->SetValue(ToDateTime(range.to));
    from_date->Enable(from_enabled);
    from_time->Enable(from_enabled);
    to_date->Enable(to_enabled);
    to_time->Enable(to_enabled);
    available_from->SetLabel(DateTimeText(from));
    available_to->SetLabel(DateTimeText(to));
}

// Reverse of Show for the two moments. The preset is left as it is, since the choice handlers
// report it to the form themselves. Disabled pickers are read too and return what Show last put
// there, to the second.
void TimeRangeControls::Read(TimeRangeChoice &range) const {
    range.from = Combine(from_date->GetValue(), from_time->GetValue());
    range.to = Combine(to_date->GetValue(), to_time->GetValue());
}

// --- series lists, profiles and range -----------------------------------------------

CDialogLogDataSeriesRange::CDialogLogDataSeriesRange(wxWindow *parent, const wxString &caption, SeriesRangeForm &form,
                                                     const SeriesControlIds &ids, const wxString &selected_label)
    : CFormDialog(parent, caption, form), m_form(form), m_ids(ids) {
    // The form asks for a profile name through this callback, which makes the dialog the parent of
    // the question. It captures this, so it must be cleared when the dialog goes away.
    m_form.ask_profile_name = [this](std::string &name) { return RunProfileNameDialog(this, name); };
    m_top = new wxBoxSizer(wxVERTICAL);
    auto *profiles = new wxBoxSizer(wxHORIZONTAL);
    profiles->Add(new wxStaticText(this, wxID_ANY, Tr("Schemat:")), 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 5);
    m_profile = new wxChoice(this, ids.profile, wxDefaultPosition, wxSize(220, -1));
    profiles->Add(m_profile, 1, wxRIGHT, 5);
    profiles->Add(new wxButton(this, ids.save, Tr("Zapisz schemat")), 0, wxRIGHT, 5);
    profiles->Add(new wxButton(this, ids.remove_profile, Tr("Usuń schemat")));
    m_top->Add(profiles, 0, wxEXPAND | wxALL, 8);

    auto *lists = new wxBoxSizer(wxHORIZONTAL);
    auto *left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, Tr("Dostępne serie danych:")));
    m_available = MakeList(this, ids.available);
    left->Add(m_available, 1, wxEXPAND);
    lists->Add(left, 1, wxEXPAND | wxRIGHT, 5);
    auto *moves = new wxBoxSizer(wxVERTICAL);
    moves->Add(new wxButton(this, ids.add, "->", wxDefaultPosition, wxSize(40, -1)), 0, wxBOTTOM, 5);
    moves->Add(new wxButton(this, ids.remove, "<-", wxDefaultPosition, wxSize(40, -1)));
    lists->Add(moves, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 5);
    auto *right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, wxID_ANY, selected_label));
    m_selected = MakeList(this, ids.selected);
    right->Add(m_selected, 1, wxEXPAND);
    lists->Add(right, 1, wxEXPAND);
    m_top->Add(lists, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    m_range = std::make_unique<TimeRangeControls>(this, m_top, ids.range, Tr("Przedział czasu"));

    // The four buttons share one handler, and Do tells them apart by their identifiers.
    for (int id : {ids.save, ids.remove_profile, ids.add, ids.remove})
        Bind(wxEVT_BUTTON, [this](wxCommandEvent &e) { Do(e.GetId()); }, id);
    // Both lists share their handlers too, which find the list concerned from the event's object.
    for (wxListCtrl *list : {m_available, m_selected}) {
        list->Bind(wxEVT_LIST_ITEM_SELECTED, &CDialogLogDataSeriesRange::OnListSelection, this);
        list->Bind(wxEVT_LIST_ITEM_DESELECTED, &CDialogLogDataSeriesRange::OnListSelection, this);
        list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CDialogLogDataSeriesRange::OnListActivated, this);
    }
    m_range->preset->Bind(wxEVT_CHOICE, [this](wxCommandEvent &e) {
        // The bound controls are saved first because Refill writes the form back over them; input
        // not yet in the form would be lost.
        binder().FromWindow();
        m_form.OnTimeRangeChange(e.GetSelection());
        Refill();
    });
    m_profile->Bind(wxEVT_CHOICE, [this](wxCommandEvent &e) {
        binder().FromWindow();
        m_form.LoadProfile(e.GetSelection());
        Refill();
    });
}

CDialogLogDataSeriesRange::~CDialogLogDataSeriesRange() {
    // The form outlives the dialog: its question must not reach it.
    m_form.ask_profile_name = nullptr;
}

// Last step of a derived constructor. The buttons go below whatever m_top holds by then, and the
// fields must already be bound, because the first transfer to the window happens here.
void CDialogLogDataSeriesRange::Complete(wxSizer *buttons) {
    m_top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(m_top);
    // After the fit, since the client width is not final before the layout.
    for (wxListCtrl *list : {m_available, m_selected}) list->SetColumnWidth(0, list->GetClientSize().x);
    TransferDataToWindow();
    Refill();
}

// Rebuilds the lists, the profile choice, the button states and the range from the form. It runs
// after each change of the form made here, so the handlers need not know which controls an action
// affects.
void CDialogLogDataSeriesRange::Refill() {
    // Filling a list raises the same selection events as the user does. With two selected rows,
    // selecting row 0 would make OnListSelection ask for row 1 before it is inserted and overwrite
    // its mark in the form. The flag keeps that handler out until both lists are complete.
    m_refilling = true;
    auto fill = [](wxListCtrl *list, const std::vector<SeriesListRow> &rows) {
        list->DeleteAllItems();
        for (size_t i = 0; i < rows.size(); i++) {
            const long row = list->InsertItem(static_cast<long>(i), FromCp1250(rows[i].text));
            if (rows[i].selected) list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        }
    };
    fill(m_available, m_form.series.available);
    fill(m_selected, m_form.series.selected);
    m_profile->Clear();
    for (const std::string &name : m_form.profiles.names) m_profile->Append(FromCp1250(name));
    // Clear dropped the selection along with the names, so it is set again once they are back.
    m_profile->SetSelection(m_form.profiles.selection);
    FindWindow(m_ids.remove_profile)->Enable(m_form.profiles.delete_enabled);
    UpdateMoveButtons();
    m_range->Show(m_form.range, m_form.FromEnabled(), m_form.ToEnabled(), m_form.available.from,
                  m_form.available.to);
    binder().ToWindow();
    m_refilling = false;
}

// Called on its own after a selection change, where a full Refill would rebuild the list the user
// is working in.
void CDialogLogDataSeriesRange::UpdateMoveButtons() {
    FindWindow(m_ids.add)->Enable(m_form.series.CanAdd());
    FindWindow(m_ids.remove)->Enable(m_form.series.CanRemove());
}

// Common path of the four buttons and of a double click in a list: collect the input, let the form
// act on it, show the result.
void CDialogLogDataSeriesRange::Do(int control) {
    binder().FromWindow();
    // The pickers are not bound to the binder. Without this read, Refill would put the form's
    // older range back over dates the user has just entered.
    m_range->Read(m_form.range);
    if (control == m_ids.save)
        m_form.SaveProfile();
    else if (control == m_ids.remove_profile)
        m_form.DeleteProfile();
    else if (control == m_ids.add)
        m_form.OnAddSeries();
    else if (control == m_ids.remove)
        m_form.OnRemoveSeries();
    Refill();
}

// Copies the selection of the whole list into the form, not just the row of the event. Row i of
// the list is element i of the vector because Refill inserts in that order; sorting the control
// would break this.
void CDialogLogDataSeriesRange::OnListSelection(wxListEvent &event) {
    // The form is the source while Refill runs and must not be written from half-filled lists.
    if (m_refilling) return;
    auto *list = dynamic_cast<wxListCtrl *>(event.GetEventObject());
    std::vector<SeriesListRow> &rows = list == m_available ? m_form.series.available : m_form.series.selected;
    for (size_t i = 0; i < rows.size(); i++)
        rows[i].selected = list->GetItemState(static_cast<long>(i), wxLIST_STATE_SELECTED) != 0;
    UpdateMoveButtons();
}

void CDialogLogDataSeriesRange::OnListActivated(wxListEvent &event) {
    auto *list = dynamic_cast<wxListCtrl *>(event.GetEventObject());
    std::vector<SeriesListRow> &rows = list == m_available ? m_form.series.available : m_form.series.selected;
    // The activated row becomes the only marked one, so with rows 0 and 2 selected, a double click
    // on row 2 leaves just row 2 marked. From there the action is the same as pressing the arrow
    // button.
    for (size_t i = 0; i < rows.size(); i++) rows[i].selected = static_cast<long>(i) == event.GetIndex();
    Do(list == m_available ? m_ids.add : m_ids.remove);
}

// The range is read by hand before the base class takes over, because the pickers are outside the
// binder.
bool CDialogLogDataSeriesRange::TransferDataFromWindow() {
    m_range->Read(m_form.range);
    return CFormDialog::TransferDataFromWindow();
}

// --- calculation ------------------------------------------------------------------

CDialogLogDataCalc::CDialogLogDataCalc(wxWindow *parent, CalcForm &form)
    : CDialogLogDataSeriesRange(parent, Tr("Obliczenia"), form,
                                {2357, 2358, 2359, 2360, 2361, 2362, 2363, {2364, 2365, 2366, 2367, 2368, 2369, 2370}},
                                Tr("Serie danych wybrane do obliczeń:")) {
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    auto *period = new wxBoxSizer(wxVERTICAL);
    period->Add(new wxStaticText(this, wxID_ANY, Tr("Zakres czasu w obliczeniach:")));
    m_period = new wxChoice(this, CalcForm::kPeriod);
    // The binder carries the period as a position in this choice, so the order of kPeriodTexts
    // decides what a selection means to the form.
    for (int id : CalcForm::kPeriodTexts) m_period->Append(LoadString(static_cast<unsigned>(id)));
    period->Add(m_period, 0, wxEXPAND | wxTOP, 3);
    row->Add(period, 1, wxRIGHT, 10);
    auto *checks = new wxFlexGridSizer(2, 5, 15);
    const std::pair<int, const char *> boxes[] = {{CalcForm::kAmplitude, N_("Amplituda")},
                                                  {CalcForm::kAverage, N_("Średnia")},
                                                  {CalcForm::kMinimum, N_("Minimum")},
                                                  {CalcForm::kMaximum, N_("Maksimum")}};
    for (const auto &[id, text] : boxes) {
        auto *box = new wxCheckBox(this, id, Tr(text));
        checks->Add(box);
        // Bound before Complete, whose first transfer sets the boxes from the form.
        binder().BindCheck(id, box);
    }
    row->Add(checks, 0, wxALIGN_CENTRE_VERTICAL);
    m_top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    binder().BindChoice(CalcForm::kPeriod, m_period);
    Complete(ClosingButtons(this, Tr("Oblicz"), Tr("Zamknij")));
}

// Returns false without a log or when the dialog is not confirmed; this function writes to the
// request only after OK.
bool RunCalcDialog(wxWindow *parent, CalcDialogValues &values) {
    if (values.log == nullptr) return false;
    // The form is declared before the dialog, so it is destroyed after it. This order is needed:
    // the dialog keeps a reference to the form, and its destructor still clears the callback
    // there.
    CalcForm form;
    PeriodStatisticsRequest &r = values.request;
    // The document does not choose the quantities: all start checked.
    form.Init(*values.log, values.select_all, 1, 1, 1, 1);
    form.Start(r.from, r.to);
    CDialogLogDataCalc dialog(parent, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    // The chosen series go straight into the request; the other results are copied from the form's
    // members below.
    form.Take(&r.series);
    r.from = form.m_from;
    r.to = form.m_to;
    r.period = form.m_period;
    // The form keeps the check boxes as integers, the request as booleans.
    r.amplitude = form.m_calcAmplitude != 0;
    r.minimum = form.m_calcMinimum != 0;
    r.maximum = form.m_calcMaximum != 0;
    r.average = form.m_calcAverage != 0;
    return true;
}

// --- report -------------------------------------------------------------------------

CDialogLogDataReport::CDialogLogDataReport(wxWindow *parent, ReportForm &form)
    : CDialogLogDataSeriesRange(parent, Tr("Konfiguracja raportu"), form,
                                {1079, 1080, 1081, 1043, 1045, 1046, 1044, kRangeIds},
                                Tr("Serie danych wybrane do raportu:")) {
    // The time column is always there and is not a series of the list.
    m_top->Insert(2, new wxStaticText(this, wxID_ANY, Tr("(UWAGA: pierwszą kolumną jest zawsze czas)")), 0,
                  wxALIGN_RIGHT | wxRIGHT, 8);
    // Comes after the note is inserted, so that the fit makes room for it. Position 2 puts the
    // note between the series lists and the time range.
    Complete(ClosingButtons(this, Tr("Pokaż"), Tr("Zamknij")));
}

// Works like RunCalcDialog, including the order of form and dialog, but the results are just the
// series and the range.
bool RunReportDialog(wxWindow *parent, ReportDialogValues &values) {
    if (values.log == nullptr) return false;
    ReportForm form;
    form.Init(*values.log, values.select_all);
    form.Start(values.from, values.to);
    CDialogLogDataReport dialog(parent, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    form.Take(&values.series);
    values.from = form.m_from;
    values.to = form.m_to;
    return true;
}

// --- time range only ---------------------------------------------------------------

CDialogLogDataPresetRange::CDialogLogDataPresetRange(wxWindow *parent, const wxString &caption, FormModel &form,
                                                     TimeRangeChoice &choice)
    : CFormDialog(parent, caption, form), m_choice(choice) {}

// Appends the range and the closing buttons below what the derived constructor has put into top,
// then makes the first transfer. The callback receives the chosen preset and the current time and
// is expected to update the form behind m_choice.
void CDialogLogDataPresetRange::Complete(wxSizer *top, const wxString &label, int64_t available_from,
                                         int64_t available_to, std::function<void(int, int64_t)> on_preset) {
    // Kept as members because each Refill shows them again.
    m_availableFrom = available_from;
    m_availableTo = available_to;
    m_range = std::make_unique<TimeRangeControls>(this, top, kRangeIds, label);
    // The callback is captured by value, since it is used long after this call has returned. What
    // it refers to itself, the form, has to outlive the dialog.
    m_range->preset->Bind(wxEVT_CHOICE, [this, on_preset](wxCommandEvent &e) {
        binder().FromWindow();
        // The clock is read at the moment of the choice, not when the dialog was opened.
        on_preset(e.GetSelection(), Now());
        Refill();
    });
    top->Add(ClosingButtons(this, "OK", LoadString(1590)), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    TransferDataToWindow();
    Refill();
}

// m_choice refers to the range inside the form, so changes made by the callback are seen here
// without copying. The preset alone decides which pickers can be edited.
void CDialogLogDataPresetRange::Refill() {
    m_range->Show(m_choice, PresetEnablesFrom(m_choice.preset), PresetEnablesTo(m_choice.preset), m_availableFrom,
                  m_availableTo);
    binder().ToWindow();
}

bool CDialogLogDataPresetRange::TransferDataFromWindow() {
    // Writes directly into the form's range through the reference, before the base class handles
    // the bound fields.
    m_range->Read(m_choice);
    return CFormDialog::TransferDataFromWindow();
}

// --- histogram settings -------------------------------------------------------------

CDialogLogDataHistogramSettings::CDialogLogDataHistogramSettings(wxWindow *parent, HistogramSettingsForm &form,
                                                                 const std::string &unit)
    : CDialogLogDataPresetRange(parent, Tr("Ustawienia histogramu"), form, form.range) {
    auto *top = new wxBoxSizer(wxVERTICAL);
    auto *grid = new wxFlexGridSizer(3, 5, 5);
    const std::pair<int, const char *> fields[] = {
        {HistogramSettingsForm::kLower, N_("Od:")},
        {HistogramSettingsForm::kUpper, N_("Do:")},
        {HistogramSettingsForm::kStep, N_("Krok:")}};
    // The unit labels are numbered in the order of the fields: 1632 for the lower limit, 1633 for
    // the upper one and 1634 for the step.
    int unit_id = 1632;
    for (const auto &[id, label] : fields) {
        auto *edit = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(100, -1));
        grid->Add(new wxStaticText(this, wxID_ANY, Tr(label)), 0, wxALIGN_CENTRE_VERTICAL);
        grid->Add(edit);
        grid->Add(new wxStaticText(this, unit_id++, FromCp1250(unit)), 0, wxALIGN_CENTRE_VERTICAL);
        // The field is bound under its control identifier, so the form and the window use the same
        // number for it.
        binder().BindText(id, edit);
    }
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    // The grid is already in top, which places the limits and the step above the time range.
    Complete(top, Tr("Przedział czasu"), form.available_from, form.available_to,
             [&form](int preset, int64_t now) { form.OnTimeRangeChange(preset, now); });
}

// The form works with the limits and the step as text, using the decimal separator of the options.
// The caller's values are overwritten only after OK.
bool RunHistogramSettingsDialog(wxWindow *parent, HistogramDialogValues &values) {
    HistogramSettingsForm form;
    form.Init(values.log, values.lower, values.upper, values.step, values.decimals, Separator(), -1, values.from,
              values.to, Now());
    CDialogLogDataHistogramSettings dialog(parent, form, values.unit);
    if (dialog.ShowModal() != wxID_OK) return false;
    // Take precedes the reads of the form's members below, which carry the result.
    form.Take();
    values.lower = form.m_lower;
    values.upper = form.m_upper;
    values.step = form.m_step;
    values.from = form.m_from;
    values.to = form.m_to;
    return true;
}

// --- time range ---------------------------------------------------------------------

CDialogLogDataRange::CDialogLogDataRange(wxWindow *parent, RangeForm &form)
    : CDialogLogDataPresetRange(parent, LoadString(static_cast<unsigned>(form.CaptionText())), form, form.range) {
    // The available limits are passed by value and stay as they are now, although RunRangeDialog
    // later reads the same two members as its result. The dialog has no fields of its own, so it
    // starts from an empty sizer.
    Complete(new wxBoxSizer(wxVERTICAL), Tr("Przedział czasu wybrany do odczytu:"), form.m_from, form.m_to,
             [&form](int preset, int64_t now) { form.OnTimeRangeChange(preset, now); });
}

// Leaves the values alone unless the dialog ends with OK.
bool RunRangeDialog(wxWindow *parent, RangeDialogValues &values) {
    RangeForm form;
    form.Init(values.write, values.from, values.to, Now());
    CDialogLogDataRange dialog(parent, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    form.Take();
    // Besides the two moments, the caller gets the preset they were chosen with, which the
    // histogram dialog does not hand back.
    values.preset = form.m_preset;
    values.from = form.m_from;
    values.to = form.m_to;
    return true;
}
