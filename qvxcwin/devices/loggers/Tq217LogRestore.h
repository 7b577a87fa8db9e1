// The TQ-217's emergency read-out: when logging ended, its interval and
// which records to read, asked before the memory is read record by record.
#pragma once

#include <cstdint>

#include <wx/datetime.h>

#include "qvxcwin/controls/FormBinder.h"

class CDatePicker;
class wxTimePickerCtrl;

struct Tq217RestoreValues {
    uint32_t interval = 1;   // minutes
    int32_t first = 0;       // 0-based; -1 from the first record
    int32_t last = 0;        // 0-based; -1 to the last record
    uint32_t end_time = 0;   // seconds since 1970
};

class Tq217RestoreForm : public FormModel {
public:
    enum Field : int { kEndDate = 2025, kEndTime = 2491, kInterval = 2492, kFirst = 2493, kLast = 2494 };
    Tq217RestoreForm();
    // The end of logging as the pickers hold it (local time; seconds
    // dropped).
    void SetEnd(const wxDateTime &local) { m_end = local; }
    std::optional<FormError> Commit() override;
    Tq217RestoreValues m_values;

private:
    wxDateTime m_end;
};

class CDialogTQ217LogRestore : public CFormDialog {
public:
    CDialogTQ217LogRestore(wxWindow *parent, const wxString &device_name, Tq217RestoreForm &form);

protected:
    std::optional<FormError> Commit() override;

private:
    Tq217RestoreForm &m_form;
    CDatePicker *m_date = nullptr;
    wxTimePickerCtrl *m_time = nullptr;
};

// Runs the dialog; true with the values on OK.
bool Tq217RunLogRestoreDialog(const wxString &device_name, Tq217RestoreValues &values);
