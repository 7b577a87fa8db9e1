/*
 * Lets the user edit a button logger's name and turns it into CP1250 bytes without line breaks.
 * RunButtonNameDialog puts the current name into a ButtonNameForm and runs a CDialogButtonName
 * over it. The form holds the text, its checks and the final question; the dialog asks it for new
 * counts at each change of the text. Checks, counters and result go through the same NameBytes or
 * without_breaks, so what is counted is what is stored. The caller's name is written only after
 * OK.
 */
#include "qvxcwin/devices/buttons/ButtonNameDialog.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/devices/framework/FieldDialog.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

bool is_tq211(const ButtonModel &model) { return model.kind == ButtonKind::kTq211; }

// The model's three messages: no name, no room left, the question.
unsigned message(const ButtonModel &model, unsigned offset) { return (is_tq211(model) ? 1576u : 1582u) + offset; }

// Takes the two characters out separately, so any mix of CR and LF disappears and words on two
// lines run together.
wxString without_breaks(const wxString &text) {
    wxString out = text;
    out.Replace("\r", "");
    out.Replace("\n", "");
    return out;
}

}  // namespace

// The steps refuse a percent sign, a character outside CP1250 and an empty name, and are added in
// that order. The model is kept by reference and has to outlive the form.
ButtonNameForm::ButtonNameForm(const ButtonModel &model) : m_model(model) {
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        if (!m.Text(kName).Contains("%")) return std::nullopt;
        return MakeFormError(273, kName, wxICON_ERROR);
    });
    AddStep(-1, [](const FormModel &m) -> std::optional<FormError> {
        std::string bytes;
        wxString error;
        if (NameBytes(m.Text(kName), bytes, &error)) return std::nullopt;
        return MakeFormError(error, kName, wxICON_ERROR);
    });
    // Counts without line breaks, so a text of nothing but line breaks is refused as empty.
    AddStep(-1, [this](const FormModel &m) -> std::optional<FormError> {
        if (Count(m.Text(kName)).length > 0) return std::nullopt;
        return MakeFormError(message(m_model, 0), kName, wxICON_ERROR);
    });
}

bool ButtonNameForm::NameBytes(const wxString &text, std::string &bytes, wxString *error) {
    return ToCp1250(without_breaks(text), bytes, error);
}

ButtonNameForm::Counts ButtonNameForm::Count(const wxString &text) const {
    Counts c;
    const wxString name = without_breaks(text);
    const size_t breaks = text.length() - name.length();
    // CP1250 holds one byte a character: the device counts what it stores.
    std::string bytes;
    // While the text holds a character that CP1250 lacks, the characters are counted instead, so
    // the counters still show a length.
    const size_t length = NameBytes(text, bytes, nullptr) ? bytes.size() : name.length();
    c.length = static_cast<uint32_t>(length);
    c.room = ButtonDescriptionRoom(m_model.name_capacity, c.length);
    // The edit counts line breaks, the device does not. With a capacity of 32 and one CR LF in the
    // text the limit is 34, and 32 characters of name still fit.
    c.limit = m_model.name_capacity + static_cast<uint32_t>(breaks);
    return c;
}

std::optional<FormError> ButtonNameForm::Commit() {
    const wxString name = without_breaks(Text(kName));
    const Counts c = Count(Text(kName));
    const wxString question = c.room == 0
                                  ? wxString::Format(LoadString(message(m_model, 1)), name)
                                  : wxString::Format(LoadString(message(m_model, 2)), name, static_cast<int>(c.length),
                                                     static_cast<int>(c.room));
    if (MessageBox(question, wxYES_NO | wxICON_WARNING) == wxID_YES) return std::nullopt;
    // No: the dialog stays open without a further message.
    return MakeFormError(0u, kName);
}

// Returns static objects, which lets the dialog hold a reference. The values follow the order of
// Ids, so the Kapsel name control is 1874 although type and serial have lower ids.
const CDialogButtonName::Ids &CDialogButtonName::IdsOf(const ButtonModel &model) {
    static const Ids tq211{1586, 1587, 1588, 1589, 1590};
    static const Ids kapsel{1874, 1872, 1873, 1875, 1876};
    return is_tq211(model) ? tq211 : kapsel;
}

CDialogButtonName::CDialogButtonName(wxWindow *parent, ButtonNameForm &form, const wxString &serial)
    : CFormDialog(parent,
                  Tr(is_tq211(form.Model()) ? "Nazwa rejestratora ZI-211" : N_("Nazwa rejestratora 'Kapsel'")), form),
      m_form(form), m_ids(IdsOf(form.Model())) {
    using Item = FieldItem;
    // The ids are the model's.
    const Item layout[] = {
        {.kind = Item::kGrid, .grow = 1, .gap = 10, .vgap = 5},
        {.kind = Item::kLabel, .text = N_("Typ:")},
        {.kind = Item::kLabel, .id = m_ids.type, .text = form.Model().type_text, .bold = true},
        {.kind = Item::kLabel, .text = N_("Nr seryjny:")},
        {.kind = Item::kLabel, .id = m_ids.serial, .bold = true},
        {.kind = Item::kText, .id = m_ids.name, .field = ButtonNameForm::kName, .text = N_("Nazwa:"), .width = 320},
        {.kind = Item::kLabel, .text = N_("Ilość znaków wpisanych w nazwie:")},
        {.kind = Item::kLabel, .id = m_ids.length, .text = "0", .bold = true},
        {.kind = Item::kLabel, .text = N_("Pozostała ilość znaków na opis misji:")},
        {.kind = Item::kLabel, .id = m_ids.room, .text = "0", .bold = true},
        {.kind = Item::kEnd},
        {.kind = Item::kLabel,
         .text = N_("UWAGA: długość nazwy rejestratora powinna zostać dobrana z uwzględnieniem pozostawienia "
                    "wystarczającej (stosownie do potrzeb) ilości miejsca na opis misji."),
         .width = FromDIP(420)},
        {.kind = Item::kLine, .sides = wxLEFT | wxRIGHT | wxTOP},
    };
    BuildFieldDialog(*this, {.items = layout, .initial = ButtonNameForm::kName}, {.texts = {{m_ids.serial, serial + " "}}});
    // Has to follow BuildFieldDialog, which creates the controls. The unchecked casts rely on the
    // layout above: the name is a kText item, the two counters are kLabel items.
    m_name = static_cast<wxTextCtrl *>(FindWindow(m_ids.name));
    m_length = static_cast<wxStaticText *>(FindWindow(m_ids.length));
    m_room = static_cast<wxStaticText *>(FindWindow(m_ids.room));
    m_name->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { OnNameChange(); });
    TransferDataToWindow();
    // Sets the counters and the length limit at the start, even if the transfer raised no text
    // event.
    OnNameChange();
}

void CDialogButtonName::OnNameChange() {
    const ButtonNameForm::Counts c = m_form.Count(m_name->GetValue());
    m_name->SetMaxLength(c.limit);
    m_length->SetLabel(wxString::Format("%d", static_cast<int>(c.length)));
    m_room->SetLabel(wxString::Format("%d", static_cast<int>(c.room)));
}

// name is input and output: untouched on Cancel, replaced by the CP1250 bytes on OK.
bool RunButtonNameDialog(wxWindow *parent, const ButtonModel &model, const std::string &serial, std::string &name) {
    ButtonNameForm form(model);
    form.SetText(ButtonNameForm::kName, FromCp1250(name));
    CDialogButtonName dialog(parent, form, wxString::FromUTF8(serial));
    if (dialog.ShowModal() != wxID_OK) return false;
    return ButtonNameForm::NameBytes(form.Text(ButtonNameForm::kName), name, nullptr);
}
