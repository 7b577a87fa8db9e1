// The shape every dialog follows: a form model holds the fields as the
// texts and choices a user enters, and an ordered list of validation steps;
// the first step that fails gives the message (a string-table number and
// its arguments) and the field to focus, and the dialog stays open. The
// window side (FormBinder) only moves values between controls and fields.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <wx/defs.h>
#include <wx/string.h>

struct FormError {
    unsigned message_id = 0;  // 0: the text below
    std::vector<wxString> args;  // for the message's conversions ("%s", "%u" ...) in order
    int field = 0;
    long icon = wxICON_EXCLAMATION;
    int page = -1;
    wxString text{};
    // The refused field as the dialog names it (empty: the message names
    // it itself).
    wxString field_name{};

    // The string-table message with its arguments, after the field's name.
    wxString Text() const;
    // The message alone.
    wxString Message() const;
};

// A refusal with a message (0: none) or a text of its own, its field and
// icon.
FormError MakeFormError(unsigned message, int field, long icon = wxICON_WARNING);
FormError MakeFormError(const wxString &text, int field, long icon = wxICON_WARNING);

class FormModel {
public:
    using Check = std::function<std::optional<FormError>(const FormModel &)>;

    virtual ~FormModel();

    wxString Text(int field) const;
    void SetText(int field, const wxString &text) { m_texts[field] = text; }
    // Overwrites the field's text (a secret) and empties it.
    void WipeText(int field);
    // Check boxes (0/1), radio groups (index, -1 for none), colours.
    long Value(int field) const;
    void SetValue(int field, long value) { m_values[field] = value; }

    // Steps run in the order added; page -1 belongs to every page.
    void AddStep(int page, Check check) { m_steps.push_back({page, std::move(check)}); }
    // A whole number from min to max, else message (with min and max).
    void AddWholeRange(int page, int field, long min, long max, unsigned message = k_range_message);
    // The first failing step of a page (every page for -1).
    std::optional<FormError> Validate(int page = -1) const;
    // After every step passed, on OK: the fields into what the form edits,
    // in field order; the first failure keeps the dialog open. Nothing in
    // the base.
    virtual std::optional<FormError> Commit();

    // "Wprowadzona liczba jest poza dopuszczalnym zakresem...": the range
    // message of the program's number fields.
    static constexpr unsigned k_range_message = 5134;

private:
    struct Step {
        int page;
        Check check;
    };
    std::map<int, wxString> m_texts;
    std::map<int, long> m_values;
    std::vector<Step> m_steps;
};
