// The loggers' name dialogs (TQ-212, TQ-217, TQ-224, TQ-414, ZO-421V): one
// form and one dialog over a row of rules per model. The name is counted in
// the device's bytes (CP1250); on most models it shares its memory with the
// next mission's description, so the dialog shows how much is left.
#pragma once

#include <string>

#include "qvxcwin/controls/FormBinder.h"

struct LoggerNameRules {
    enum Remaining : uint8_t {
        kShared,      // capacity when empty, 0 when full, else capacity - n - 1
        kSharedNoCr,  // the same, LF line ends on the device
        kPlain,       // capacity - n
    };
    enum After : uint8_t { kNothing, kAppendCrLf };
    const char *title;  // the dialog's caption (UTF-8)
    Remaining remaining;
    int line_length;  // characters per line, 0: any
    unsigned no_name;
    unsigned question_room;  // with the name, its length and what remains
    unsigned question_full;  // with the name; 0: question_room with the name only
    After after;
    bool note;  // the note on leaving room for the description
};

extern const LoggerNameRules k_tq212_name, k_tq217_name, k_tq224_name, k_tq414_name, k_tq421a_name;

class LoggerNameForm : public FormModel {
public:
    enum Field : int { kName = 1, kCount = 2, kRemaining = 3, kType = 4, kSerial = 5 };
    // name: the device's bytes (CP1250).
    LoggerNameForm(const LoggerNameRules &rules, const std::string &name, int capacity);

    const LoggerNameRules &Rules() const { return m_rules; }
    int Capacity() const { return m_capacity; }
    // The text as the device keeps it (its line ends).
    wxString DeviceText() const;
    // The counters of the text in the edit, in the device's bytes (a line
    // end is CR LF on all but the TQ-217).
    int NameLength() const;
    int Remaining() const;
    // The question before OK, with the name in it.
    wxString Question() const;
    // Whether a character typed at the caret would make its line longer
    // than the model's lines.
    static bool LineFull(const wxString &text, long caret, int line_length);
    // After the question's Yes: the name as it goes to the device (CP1250).
    std::string Result() const;

private:
    const LoggerNameRules &m_rules;
    int m_capacity;
};

class CDialogLoggerName : public CFormDialog {
public:
    CDialogLoggerName(wxWindow *parent, LoggerNameForm &form, const wxString &type, int serial);
    // Shown for tests: the counters as the statics show them.
    wxString CountText() const;
    wxString RemainingText() const;

protected:
    // The question; anything but Yes keeps the dialog open.
    std::optional<FormError> Commit() override;

private:
    void Changed();
    LoggerNameForm &m_form;
};

// Runs the dialog; true with the name (CP1250) on OK.
bool RunLoggerNameDialog(const LoggerNameRules &rules, const wxString &type, int serial, int capacity,
                         std::string &name);
