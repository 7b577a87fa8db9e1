// The windows of the analysis forms: "Obliczenia", "Konfiguracja raportu",
// "Ustawienia histogramu" and "Odczyt danych" / "Zapis danych", and their
// modal runs over the log-data document's values.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/logview/AnalysisForms.h"
#include "qvxcwin/logview/LogDataDialogs.h"

class wxChoice;
class CDatePicker;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTimePickerCtrl;

// Control numbers of a preset combo, its two picker pairs and the two
// texts of the available range.
struct TimeRangeIds {
    int preset, from_date, from_time, to_date, to_time, available_from, available_to;
};

// The time range part of the analysis dialogs.
class TimeRangeControls {
public:
    // Adds the controls in a box of their own to the sizer.
    TimeRangeControls(wxWindow *parent, wxSizer *sizer, const TimeRangeIds &ids, const wxString &chosen_label);
    void Show(const TimeRangeChoice &range, bool from_enabled, bool to_enabled, int64_t available_from,
              int64_t available_to);
    // The pickers into the range: each end is the date of its date picker
    // at the time of its time picker.
    void Read(TimeRangeChoice &range) const;

    wxChoice *preset = nullptr;
    CDatePicker *from_date = nullptr;
    wxTimePickerCtrl *from_time = nullptr;
    CDatePicker *to_date = nullptr;
    wxTimePickerCtrl *to_time = nullptr;
    wxStaticText *available_from = nullptr;
    wxStaticText *available_to = nullptr;
};

// Control numbers of the profile row and the two series lists.
struct SeriesControlIds {
    int profile, save, remove_profile, available, add, remove, selected;
    TimeRangeIds range;
};

// The calculation and report dialogs' common part: the profiles, the two
// series lists with their moves, and the time range.
class CDialogLogDataSeriesRange : public CFormDialog {
public:
    wxChoice *ProfileChoice() const { return m_profile; }
    wxListCtrl *AvailableList() const { return m_available; }
    wxListCtrl *SelectedList() const { return m_selected; }
    TimeRangeControls &Range() { return *m_range; }
    // What the buttons do (also for tests): the profile buttons, "->", "<-".
    void Do(int control);
    // Everything shown from the form.
    void Refill();
    bool TransferDataFromWindow() override;

protected:
    CDialogLogDataSeriesRange(wxWindow *parent, const wxString &caption, SeriesRangeForm &form,
                              const SeriesControlIds &ids, const wxString &selected_label);
    ~CDialogLogDataSeriesRange() override;
    // Sizes the dialog once the subclass added its controls and buttons.
    void Complete(wxSizer *buttons);

    wxBoxSizer *m_top = nullptr;

private:
    void OnListSelection(wxListEvent &event);
    void OnListActivated(wxListEvent &event);
    void UpdateMoveButtons();

    SeriesRangeForm &m_form;
    SeriesControlIds m_ids;
    bool m_refilling = false;
    wxChoice *m_profile = nullptr;
    wxListCtrl *m_available = nullptr;
    wxListCtrl *m_selected = nullptr;
    std::unique_ptr<TimeRangeControls> m_range;
};

class CDialogLogDataCalc : public CDialogLogDataSeriesRange {
public:
    CDialogLogDataCalc(wxWindow *parent, CalcForm &form);
    wxChoice *PeriodChoice() const { return m_period; }

private:
    wxChoice *m_period = nullptr;
};

class CDialogLogDataReport : public CDialogLogDataSeriesRange {
public:
    CDialogLogDataReport(wxWindow *parent, ReportForm &form);
};

// The dialogs of a time range without series lists: the range box over the
// form's choice, then "OK" and "Anuluj".
class CDialogLogDataPresetRange : public CFormDialog {
public:
    TimeRangeControls &Range() { return *m_range; }
    bool TransferDataFromWindow() override;
    void Refill();

protected:
    CDialogLogDataPresetRange(wxWindow *parent, const wxString &caption, FormModel &form, TimeRangeChoice &choice);
    // Adds the range box (a preset chosen goes to the form's handler) and
    // the buttons to the sizer, then sizes and fills the dialog.
    void Complete(wxSizer *top, const wxString &label, int64_t available_from, int64_t available_to,
                  std::function<void(int preset, int64_t now)> on_preset);

private:
    TimeRangeChoice &m_choice;
    int64_t m_availableFrom = 0, m_availableTo = 0;
    std::unique_ptr<TimeRangeControls> m_range;
};

class CDialogLogDataHistogramSettings : public CDialogLogDataPresetRange {
public:
    CDialogLogDataHistogramSettings(wxWindow *parent, HistogramSettingsForm &form, const std::string &unit);
};

class CDialogLogDataRange : public CDialogLogDataPresetRange {
public:
    CDialogLogDataRange(wxWindow *parent, RangeForm &form);
};

// The modal runs: the form from the values, the dialog, and on OK the
// choice back into the values; false on Cancel (the values untouched).
bool RunCalcDialog(wxWindow *parent, CalcDialogValues &values);
bool RunReportDialog(wxWindow *parent, ReportDialogValues &values);
bool RunHistogramSettingsDialog(wxWindow *parent, HistogramDialogValues &values);
bool RunRangeDialog(wxWindow *parent, RangeDialogValues &values);
