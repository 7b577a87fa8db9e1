// The name of a button logger: name and mission description share one
// capacity, so the dialog counts the name's characters and the room it
// leaves for the description as the user types, and asks before it sets a
// name (warning when no room is left).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/devices/buttons/ButtonStatus.h"

class wxStaticText;
class wxTextCtrl;

class ButtonNameForm : public FormModel {
public:
    enum Field { kName = 1 };
    explicit ButtonNameForm(const ButtonModel &model);

    struct Counts {
        uint32_t length = 0;  // characters of the name, line breaks not counted
        uint32_t room = 0;    // characters left for the description
        uint32_t limit = 0;   // what the edit takes: the capacity and the line breaks
    };
    Counts Count(const wxString &text) const;
    // The name as the device stores it: CP1250, without line breaks.
    // False when a character does not fit CP1250 (error names it).
    static bool NameBytes(const wxString &text, std::string &bytes, wxString *error);

    // The question before the name is set; false keeps the dialog open.
    std::optional<FormError> Commit() override;

    const ButtonModel &Model() const { return m_model; }

private:
    const ButtonModel &m_model;
};

class CDialogButtonName : public CFormDialog {
public:
    // Control ids of the two dialog layouts.
    struct Ids {
        int name, type, serial, length, room;
    };
    CDialogButtonName(wxWindow *parent, ButtonNameForm &form, const wxString &serial);
    static const Ids &IdsOf(const ButtonModel &model);

private:
    void OnNameChange();

    ButtonNameForm &m_form;
    const Ids &m_ids;
    wxTextCtrl *m_name = nullptr;
    wxStaticText *m_length = nullptr;
    wxStaticText *m_room = nullptr;
};

// Runs the dialog over the name (CP1250 bytes); true with the new name on
// OK.
bool RunButtonNameDialog(wxWindow *parent, const ButtonModel &model, const std::string &serial, std::string &name);
