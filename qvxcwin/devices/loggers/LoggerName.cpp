/*
 * Lets the user edit a logger's name within the bytes its device has for it. RunLoggerNameDialog
 * builds the form from the device's bytes, the dialog feeds each change of the edit back into the
 * form, and the form's counts come back as labels. The form does the measuring, on the text as the
 * device would store it, so line ends and code page count as they will be sent. A rules row per
 * model picks the line ends, the remaining rule, the messages and the layout. The caller's name
 * changes only after OK.
 */
#include "qvxcwin/devices/loggers/LoggerName.h"

#include <wx/textctrl.h>

#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/devices/framework/FieldDialog.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

// With kShared the text is measured with CR LF line ends and one byte is held back from the room
// left. A line_length of 0 switches the line check off.
const LoggerNameRules k_tq212_name{.title = N_("Nazwa rejestratora TQ-212"), .remaining = LoggerNameRules::kShared, .line_length = 0,
                                   .no_name = 1818, .question_room = 1820, .question_full = 1819,
                                   .after = LoggerNameRules::kAppendCrLf, .note = true};
// kSharedNoCr counts the room like kShared but keeps LF, so a line break costs one byte here and
// two in the other models.
const LoggerNameRules k_tq217_name{.title = N_("Nazwa rejestratora TQ-217"), .remaining = LoggerNameRules::kSharedNoCr, .line_length = 0,
                                   .no_name = 1197, .question_room = 1199, .question_full = 1198,
                                   .after = LoggerNameRules::kNothing, .note = true};
// The 24 is the line limit that LineFull applies. A question_full of 0 means that one question
// serves whether or not room is left, and it is given the name alone.
const LoggerNameRules k_tq224_name{.title = N_("Nazwa rejestratora TQ-224"), .remaining = LoggerNameRules::kPlain, .line_length = 24,
                                   .no_name = 1650, .question_room = 1652, .question_full = 0,
                                   .after = LoggerNameRules::kNothing, .note = false};
const LoggerNameRules k_tq414_name{.title = N_("Nazwa rejestratora TQ-414"), .remaining = LoggerNameRules::kPlain, .line_length = 24,
                                   .no_name = 1714, .question_room = 1716, .question_full = 0,
                                   .after = LoggerNameRules::kNothing, .note = false};
const LoggerNameRules k_tq421a_name{.title = N_("Nazwa rejestratora ZO-421V"), .remaining = LoggerNameRules::kShared, .line_length = 0,
                                    .no_name = 1463, .question_room = 1465, .question_full = 1464,
                                    .after = LoggerNameRules::kAppendCrLf, .note = true};

namespace {

// Measures in CP1250 bytes, the unit of the capacity, by doing the conversion and taking its size.
int bytes(const wxString &text) {
    std::string out;
    ToCp1250(text, out, nullptr);
    return static_cast<int>(out.size());
}

using Item = FieldItem;

// A caption and, in bold, what it counts or names.
constexpr Item caption(const char *text) { return {.kind = Item::kLabel, .text = text}; }
constexpr Item value(int id, const char *text = "") { return {.kind = Item::kLabel, .id = id, .text = text, .bold = true}; }
// The head ends inside an open grid: each table that uses it must add its remaining row and then
// kEnd. wxTE_PROCESS_ENTER is needed for the edit to send the wxEVT_TEXT_ENTER that the dialog
// turns into a line break.
#define LOGGER_NAME_HEAD                                                                                     \
    Item{.kind = Item::kGrid}, caption(N_("Typ:")), value(LoggerNameForm::kType), caption(N_("Nr seryjny:")), \
        value(LoggerNameForm::kSerial), Item{.kind = Item::kEnd}, caption(N_("Nazwa:")),                    \
        Item{.kind = Item::kText,                                                                             \
             .id = LoggerNameForm::kName,                                                                     \
             .name = N_("Nazwa:"),                                                                            \
             .width = 260,                                                                                    \
             .height = 110,                                                                                   \
             .style = wxTE_MULTILINE | wxTE_PROCESS_ENTER | wxVSCROLL,                                        \
             .sides = wxALL},                                                                                 \
        Item{.kind = Item::kGrid}, caption(N_("Ilość znaków wpisanych w nazwie:")), value(LoggerNameForm::kCount, "0")
// With the note, the room left is what the description has.
constexpr Item k_noted[] = {
    LOGGER_NAME_HEAD,
    caption(N_("Pozostała ilość znaków na opis misji:")),
    value(LoggerNameForm::kRemaining, "0"),
    {.kind = Item::kEnd},
    {.kind = Item::kLabel,
     .text = N_("UWAGA: długość nazwy rejestratora powinna zostać dobrana z uwzględnieniem pozostawienia "
                "wystarczającej (stosownie do potrzeb) ilości miejsca na opis misji."),
     .width = 260,
     .sides = wxALL},
};
constexpr Item k_plain[] = {
    LOGGER_NAME_HEAD,
    caption(N_("Pozostała ilość znaków:")),
    value(LoggerNameForm::kRemaining, "0"),
    {.kind = Item::kEnd},
};
#undef LOGGER_NAME_HEAD

}  // namespace

// A "%" anywhere in the name is refused, and so is an empty name. The second step captures this,
// so the form must stay at its address while its steps can run.
LoggerNameForm::LoggerNameForm(const LoggerNameRules &rules, const std::string &name, int capacity)
    : m_rules(rules), m_capacity(capacity) {
    // The edit holds LF line ends; the device's form is worked out from it.
    wxString text = FromCp1250(name);
    text.Replace("\r\n", "\n");
    SetText(kName, text);
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        if (!m.Text(kName).Contains("%")) return std::nullopt;
        return FormError{273, {}, kName, wxICON_ERROR};
    });
    AddStep(-1, [this](const FormModel &) -> std::optional<FormError> {
        if (NameLength() != 0) return std::nullopt;
        return FormError{m_rules.no_name, {}, kName, wxICON_ERROR};
    });
}

wxString LoggerNameForm::DeviceText() const {
    wxString text = Text(kName);
    // Existing pairs are folded first; otherwise the replacement below would turn "\r\n" into
    // "\r\r\n".
    text.Replace("\r\n", "\n");
    // The TQ-217 keeps LF line ends, the others CR LF.
    if (m_rules.remaining != LoggerNameRules::kSharedNoCr) text.Replace("\n", "\r\n");
    return text;
}

// For example "a\nb" is 4 bytes with CR LF line ends and 3 for the TQ-217.
int LoggerNameForm::NameLength() const { return bytes(DeviceText()); }

// With a capacity of 100, a 40-byte name leaves 60 under kPlain and 59 under the shared rules,
// where 99 bytes already leave 0. An empty name leaves the full 100 under each rule.
int LoggerNameForm::Remaining() const {
    const int n = NameLength();
    if (n == 0) return m_capacity;
    if (m_rules.remaining == LoggerNameRules::kPlain) return m_capacity - n;
    return n >= m_capacity ? 0 : m_capacity - n - 1;
}

// The arguments must match the placeholders of the chosen text: the name alone, or the name, its
// length and the room left. Under the shared rules the full question already comes one byte below
// the capacity.
wxString LoggerNameForm::Question() const {
    const wxString name = DeviceText();
    const int remaining = Remaining();
    if (m_rules.question_full == 0) return wxString::Format(LoadString(m_rules.question_room), name);
    if (remaining == 0) return wxString::Format(LoadString(m_rules.question_full), name);
    return wxString::Format(LoadString(m_rules.question_room), name, static_cast<unsigned>(NameLength()),
                            static_cast<unsigned>(remaining));
}

// Finds the line around the caret and compares its length with the limit. With a limit of 24, the
// last line is full at 24 characters, since one is added for the character to come; a line that
// ends in LF is full at 25.
bool LoggerNameForm::LineFull(const wxString &text, long caret, int line_length) {
    if (line_length <= 0) return false;
    const size_t at = static_cast<size_t>(std::clamp<long>(caret, 0, static_cast<long>(text.length())));
    // The search starts before the caret, so a caret standing on an LF still belongs to the line
    // which that LF ends. At 0 there is nothing before it, and at - 1 would wrap round and search
    // from the end.
    const size_t lf = at == 0 ? wxString::npos : text.rfind('\n', at - 1);
    const size_t start = lf == wxString::npos ? 0 : lf + 1;
    const size_t next = text.find('\n', at);
    const size_t end = next == wxString::npos ? text.length() : next;
    long count = static_cast<long>(end - start);
    // A CR before the line's LF is no character of the line.
    if (next != wxString::npos && end > start && text[end - 1] == '\r') --count;
    if (next == wxString::npos) ++count;
    return count > line_length;
}

// A name that already ends in CR LF gets no second pair, so saving it again does not make it grow.
std::string LoggerNameForm::Result() const {
    wxString name = DeviceText();
    if (m_rules.after == LoggerNameRules::kAppendCrLf && !name.EndsWith("\r\n")) name += "\r\n";
    std::string out;
    ToCp1250(name, out, nullptr);
    return out;
}

CDialogLoggerName::CDialogLoggerName(wxWindow *parent, LoggerNameForm &form, const wxString &type, int serial)
    : CFormDialog(parent, Tr(form.Rules().title), form),
      m_form(form) {
    BuildFieldDialog(*this, {.items = form.Rules().note ? std::span<const FieldItem>(k_noted) : k_plain,
                             .initial = LoggerNameForm::kName},
                     {.texts = {{LoggerNameForm::kType, type}, {LoggerNameForm::kSerial, wxString::Format("%d", serial)}}});
    // Both item tables hold the name edit, and the bindings below use this pointer unchecked.
    auto *name = dynamic_cast<wxTextCtrl *>(FindWindow(LoggerNameForm::kName));
    name->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { Changed(); });
    // A line that would grow past the model's length refuses the character.
    name->Bind(wxEVT_CHAR, [this, name](wxKeyEvent &event) {
        const int key = event.GetKeyCode();
        long from = 0, to = 0;
        name->GetSelection(&from, &to);
        // Return, Backspace, control codes below the space and Ctrl or Alt combinations pass
        // without the line check. Leaving the handler without Skip swallows the key.
        if (key != WXK_RETURN && key != WXK_BACK && key >= WXK_SPACE && !event.HasModifiers() &&
            LoggerNameForm::LineFull(name->GetValue(), from, m_form.Rules().line_length)) {
            MessageBox(LoadString(163), wxOK, this);
            return;
        }
        event.Skip();
    });
    // Return in the edit is a new line, not OK.
    name->Bind(wxEVT_TEXT_ENTER, [name](wxCommandEvent &) { name->WriteText("\n"); });
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &event) {
        event.Skip();
        // Deferred until the dialog's initialisation has run, so that the counters show the loaded
        // name instead of their initial "0".
        CallAfter([this] { Changed(); });
    });
}

void CDialogLoggerName::Changed() {
    auto *name = dynamic_cast<wxTextCtrl *>(FindWindow(LoggerNameForm::kName));
    if (name == nullptr) return;
    // Typing past the capacity is silently refused: the text is cut back.
    wxString text = name->GetValue();
    m_form.SetText(LoggerNameForm::kName, text);
    if (m_form.NameLength() > m_form.Capacity()) {
        const long at = name->GetInsertionPoint();
        // Characters go from the end of the text, wherever the typing took place. Each cut is
        // measured anew because a line break can free two bytes and a letter one.
        while (!text.empty() && m_form.NameLength() > m_form.Capacity()) {
            text.RemoveLast();
            m_form.SetText(LoggerNameForm::kName, text);
        }
        // ChangeValue sends no wxEVT_TEXT, so this does not call Changed again as SetValue would.
        // The caret is then put back, no further than the shortened text.
        name->ChangeValue(text);
        name->SetInsertionPoint(std::min<long>(at, static_cast<long>(text.length())));
    }
    if (auto *count = FindWindow(LoggerNameForm::kCount))
        count->SetLabel(wxString::Format("%d", m_form.NameLength()));
    if (auto *remaining = FindWindow(LoggerNameForm::kRemaining))
        remaining->SetLabel(wxString::Format("%d", m_form.Remaining()));
}

// Returns what the last Changed wrote to the label and does not count again.
wxString CDialogLoggerName::CountText() const {
    const wxWindow *w = FindWindow(LoggerNameForm::kCount);
    return w != nullptr ? w->GetLabel() : wxString();
}

wxString CDialogLoggerName::RemainingText() const {
    const wxWindow *w = FindWindow(LoggerNameForm::kRemaining);
    return w != nullptr ? w->GetLabel() : wxString();
}

// The base class's commit runs only after Yes. This MessageBox answers with wxID_YES, not with the
// wxYES that wxMessageBox returns.
std::optional<FormError> CDialogLoggerName::Commit() {
    // The question after the steps: anything but Yes keeps the dialog open.
    if (MessageBox(m_form.Question(), wxYES_NO | wxICON_WARNING, this) != wxID_YES)
        return MakeFormError(0u, LoggerNameForm::kName);
    return CFormDialog::Commit();
}

// name holds device bytes both ways and is left untouched unless the dialog ends with OK. The form
// is declared before the dialog that refers to it, so it outlives the dialog and can still give
// the result.
bool RunLoggerNameDialog(const LoggerNameRules &rules, const wxString &type, int serial, int capacity,
                         std::string &name) {
    LoggerNameForm form(rules, name, capacity);
    CDialogLoggerName dialog(nullptr, form, type, serial);
    if (dialog.ShowModal() != wxID_OK) return false;
    name = form.Result();
    return true;
}
