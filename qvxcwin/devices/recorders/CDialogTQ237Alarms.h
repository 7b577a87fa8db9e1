// The alarm dialogs of the TQ-237 and TQ-423: the list of the threshold
// records with the alarming and sound switches, and the editor of one
// record it opens. The windows over the forms of Tq237AlarmForm; the twins
// differ only in their model's data.
#pragma once

#include <memory>
#include <vector>

#include <wx/choice.h>
#include <wx/stattext.h>

#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/devices/recorders/Tq237AlarmForm.h"

class CReportCtrl;
class CReportCtrlEvent;
class wxButton;
class wxCheckBox;
class wxImageList;

class CDialogTQ237AlarmSingle : public CFormDialog {
public:
    enum Id {
        kEnabled = 2964,
        kKind = 2929,  // the TQ-423's is 2926
        kKindHub = 2926,
        kInput = 2925,
        kLower = 2927,
        kUpper = 2928,
        kThreshold = 2930,
        kUnit = 2932,
    };
    CDialogTQ237AlarmSingle(wxWindow *parent, Tq237AlarmForm &form);

    Tq237AlarmForm &Form() { return m_form; }

private:
    void FillKinds();
    void OnKind();
    void OnInput();

    Tq237AlarmForm &m_form;
    wxChoice *m_kind = nullptr;
    wxChoice *m_input = nullptr;
    wxStaticText *m_unit = nullptr;
};

class CDialogTQ237Alarms : public CFormDialog {
public:
    enum Id { kAlarming = 2331, kSound = 2332, kList = 1700, kEdit = 1703, kOn = 2417, kOff = 2418 };
    CDialogTQ237Alarms(wxWindow *parent, Tq237AlarmsForm &form);
    ~CDialogTQ237Alarms() override;

    Tq237AlarmsForm &Form() { return m_form; }
    CReportCtrl &List() { return *m_list; }
    // The record of the selected row, -1 for none.
    int SelectedRow();
    // "Edytuj": the selected record in its editor.
    void EditSelected();

private:
    void Fill();
    void UpdateButtons();
    void OnAlarming();
    void OnNotify(CReportCtrlEvent &event);

    Tq237AlarmsForm &m_form;
    CReportCtrl *m_list = nullptr;
    wxCheckBox *m_alarming = nullptr;
    wxCheckBox *m_sound = nullptr;
    wxButton *m_edit = nullptr;
    wxButton *m_on = nullptr;
    wxButton *m_off = nullptr;
    std::unique_ptr<wxImageList> m_images;
    // The cell each of the list's columns shows.
    std::vector<size_t> m_cells;
};

class CDeviceTQ237;

// "Pamięć alarmów": the events of the history read before, and the button
// that erases the history in the device and reads it again.
class CDialogTQ237AlarmsMemory : public wxDialog {
public:
    enum Id { kList = 1700, kErase = 1704 };
    // The memory is the model's record of request 11, as read.
    CDialogTQ237AlarmsMemory(wxWindow *parent, CDeviceTQ237 &device, const Tq237Model &model, uint16_t serial,
                             void *memory);
    ~CDialogTQ237AlarmsMemory() override;

    CReportCtrl &List() { return *m_list; }
    void Erase();

private:
    void Fill();

    CDeviceTQ237 &m_device;
    const Tq237Model &m_model;
    void *m_memory;
    CReportCtrl *m_list = nullptr;
    std::vector<size_t> m_cells;
};

// The list dialog over a form, modally; true on OK.
bool RunTq237AlarmsDialog(Tq237AlarmsForm &form);
