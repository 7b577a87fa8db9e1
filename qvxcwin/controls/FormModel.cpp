/*
 * Keeps a form's texts and numbers in maps keyed by field and runs the checks on them. Validate
 * hands the model to one step after another, so a check reads its input through Text and Value. A
 * failing check returns a FormError, whose Message builds the wording from the string table and
 * the arguments. Set the fields before validating, as a field never set reads as empty text or 0.
 */
#include "qvxcwin/controls/FormModel.h"

#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/controls/Secret.h"
#include "qvxcwin/res/StringTable.h"

wxString FormError::Text() const {
    const wxString message = Message();
    return field_name.empty() ? message : field_name + ":\n" + message;
}

wxString FormError::Message() const {
    if (message_id == 0) return text;
    const wxString format = LoadString(message_id);
    wxString out;
    size_t next = 0;
    for (size_t i = 0; i < format.length(); i++) {
        const wxUniChar c = format[i];
        if (c != '%' || i + 1 >= format.length()) {
            out << c;
            continue;
        }
        if (format[i + 1] == '%') {
            out << '%';
            i++;
            continue;
        }
        // A conversion of the message ("%s", "%u", "%ld", "%02d", "%0.1f" ...) takes
        // the next argument as it is.
        size_t j = i + 1;
        while (j < format.length() && wxString("-+ 0#.0123456789hl").Find(format[j]) != wxNOT_FOUND) j++;
        // The argument replaces the whole conversion, width and precision included: "%02d" with
        // the argument "5" gives "5". A conversion without an argument left adds nothing.
        if (j < format.length() && wxString("sdiuxXcf").Find(format[j]) != wxNOT_FOUND) {
            if (next < args.size()) out << args[next];
            next++;
            i = j;
            continue;
        }
        out << c;
    }
    return out;
}

FormError MakeFormError(unsigned message, int field, long icon) {
    FormError e;
    e.message_id = message;
    e.field = field;
    e.icon = icon;
    return e;
}

FormError MakeFormError(const wxString &text, int field, long icon) {
    // Number 0 makes Message return the text untouched, so a percent sign in it starts no
    // conversion.
    FormError e = MakeFormError(0u, field, icon);
    e.text = text;
    return e;
}

FormModel::~FormModel() = default;

wxString FormModel::Text(int field) const {
    auto it = m_texts.find(field);
    return it != m_texts.end() ? it->second : wxString();
}

void FormModel::WipeText(int field) {
    auto it = m_texts.find(field);
    if (it != m_texts.end()) ::WipeText(it->second);
}

long FormModel::Value(int field) const {
    auto it = m_values.find(field);
    return it != m_values.end() ? it->second : 0;
}

void FormModel::AddWholeRange(int page, int field, long min, long max, unsigned message) {
    // The limits are copied into the step, and the text is read when the step runs. A blank or
    // unset field fails, as ParseWhole refuses empty text.
    AddStep(page, [=](const FormModel &m) -> std::optional<FormError> {
        long v = 0;
        if (ParseWhole(m.Text(field), v) && v >= min && v <= max) return std::nullopt;
        return FormError{message, {wxString::Format("%ld", min), wxString::Format("%ld", max)}, field,
                         wxICON_EXCLAMATION, page};
    });
}

std::optional<FormError> FormModel::Commit() { return std::nullopt; }

std::optional<FormError> FormModel::Validate(int page) const {
    for (const Step &s : m_steps) {
        // Validate(2) runs the steps of page 2 and those of page -1.
        if (page != -1 && s.page != -1 && s.page != page) continue;
        if (std::optional<FormError> e = s.check(*this)) {
            if (e->page == -1) e->page = s.page;
            return e;
        }
    }
    return std::nullopt;
}
