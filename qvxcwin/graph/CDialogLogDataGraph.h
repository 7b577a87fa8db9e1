// "Konfiguracja wykresu": the window of a GraphDialogForm, and its two small
// dialogs, the range of one value axis and the name of a profile.
#pragma once

#include <string>

#include "qvxcwin/controls/CListControlWithColor.h"
#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/graph/GraphDialogForm.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class CDatePicker;
class wxDateEvent;
class wxListCtrl;
class wxListEvent;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;
class wxTimePickerCtrl;

class CDialogLogDataGraph : public CFormDialog {
public:
    CDialogLogDataGraph(wxWindow *parent, GraphDialogForm &form);
    ~CDialogLogDataGraph() override;

    bool TransferDataFromWindow() override;
    // Everything shown from the form: lists, enabled states, pickers.
    void Refill();

    wxListCtrl *AvailableList() const { return m_available; }
    wxListCtrl *SelectedList() const { return m_selected; }
    wxListCtrl *AxisList() const { return m_axes; }
    wxChoice *PresetChoice() const { return m_preset; }
    wxChoice *ProfileChoice() const { return m_profile; }

    // What the buttons and lists do (also for tests).
    void Do(int control);

private:
    wxListCtrl *MakeList(wxWindow *parent, int id, const wxSize &size);
    void FromWindow();
    void OnButton(wxCommandEvent &event);
    void OnListSelection(wxListEvent &event);
    void OnListActivated(wxListEvent &event);
    void OnPresetChoice(wxCommandEvent &event);
    void OnProfileChoice(wxCommandEvent &event);
    void OnPicker(wxDateEvent &event);
    void OnRadio(wxCommandEvent &event);
    void SetColumnWidths();

    GraphDialogForm &m_form;
    bool m_refilling = false;
    wxChoice *m_profile = nullptr;
    wxListCtrl *m_available = nullptr;
    CListControlWithColor *m_selected = nullptr;
    wxListCtrl *m_axes = nullptr;
    wxChoice *m_preset = nullptr;
    CDatePicker *m_fromDate = nullptr;
    wxTimePickerCtrl *m_fromTime = nullptr;
    CDatePicker *m_toDate = nullptr;
    wxTimePickerCtrl *m_toTime = nullptr;
    wxStaticText *m_availableFrom = nullptr;
    wxStaticText *m_availableTo = nullptr;
    wxTextCtrl *m_length = nullptr;
    wxTextCtrl *m_step = nullptr;
};

// The modal run of the graph dialog; true on OK.
bool RunGraphSettingsDialog(wxWindow *parent, GraphDialogForm &form);

class CDialogLogDataGraphAxisRange : public CFormDialog {
public:
    CDialogLogDataGraphAxisRange(wxWindow *parent, AxisRangeForm &form);
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    // The edit fields are usable while the range is not automatic.
    void UpdateEdits();

private:
    AxisRangeForm &m_form;
    wxCheckBox *m_auto = nullptr;
    wxTextCtrl *m_min = nullptr;
    wxTextCtrl *m_max = nullptr;
};

// The name of a profile to save ("Zapisz schemat"): OK is enabled while the
// name is not empty; a name CP1250 cannot hold is refused.
class CDialogLogDataProfileSave : public CFormDialog {
public:
    enum Field { kName = 1081 };
    CDialogLogDataProfileSave(wxWindow *parent, FormModel &form);
    bool TransferDataFromWindow() override;
    void UpdateOk();
    wxTextCtrl *NameField() const { return m_name; }

private:
    wxTextCtrl *m_name = nullptr;
};

// The modal runs of the two small dialogs; true on OK.
bool RunAxisRangeDialog(wxWindow *parent, AxisRangeForm &form);
bool RunProfileNameDialog(wxWindow *parent, std::string &name);
