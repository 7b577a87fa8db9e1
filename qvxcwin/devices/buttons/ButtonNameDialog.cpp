#include "qvxcwin/devices/buttons/ButtonNameDialog.h"

#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

bool is_tq211(const ButtonModel &model) { return model.kind == ButtonKind::kTq211; }

// The model's three messages: no name, no room left, the question.
unsigned message(const ButtonModel &model, unsigned offset) { return (is_tq211(model) ? 1576u : 1582u) + offset; }

wxString without_breaks(const wxString &text) {
    wxString out = text;
    out.Replace("\r", "");
    out.Replace("\n", "");
    return out;
}

}  // namespace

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
    const size_t length = NameBytes(text, bytes, nullptr) ? bytes.size() : name.length();
    c.length = static_cast<uint32_t>(length);
    c.room = ButtonDescriptionRoom(m_model.name_capacity, c.length);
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

const CDialogButtonName::Ids &CDialogButtonName::IdsOf(const ButtonModel &model) {
    static const Ids tq211{1586, 1587, 1588, 1589, 1590};
    static const Ids kapsel{1874, 1872, 1873, 1875, 1876};
    return is_tq211(model) ? tq211 : kapsel;
}

CDialogButtonName::CDialogButtonName(wxWindow *parent, ButtonNameForm &form, const wxString &serial)
    : CFormDialog(parent,
                  Tr(is_tq211(form.Model()) ? "Nazwa rejestratora ZI-211" : N_("Nazwa rejestratora 'Kapsel'")), form),
      m_form(form), m_ids(IdsOf(form.Model())) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    auto *grid = new wxFlexGridSizer(2, 5, 10);
    auto bold = [this](int id, const wxString &text) {
        auto *label = new wxStaticText(this, id, text);
        wxFont font = label->GetFont();
        font.SetWeight(wxFONTWEIGHT_BOLD);
        label->SetFont(font);
        return label;
    };
    grid->Add(new wxStaticText(this, wxID_ANY, Tr("Typ:")));
    grid->Add(bold(m_ids.type, Tr(form.Model().type_text)));
    grid->Add(new wxStaticText(this, wxID_ANY, Tr("Nr seryjny:")));
    grid->Add(bold(m_ids.serial, serial + " "));
    grid->Add(new wxStaticText(this, wxID_ANY, Tr("Nazwa:")), 0, wxALIGN_CENTER_VERTICAL);
    m_name = new wxTextCtrl(this, m_ids.name, wxString(), wxDefaultPosition, wxSize(320, -1));
    m_name->SetName(Tr("Nazwa:").BeforeLast(':'));
    grid->Add(m_name, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, Tr("Ilość znaków wpisanych w nazwie:")));
    m_length = bold(m_ids.length, "0");
    grid->Add(m_length);
    grid->Add(new wxStaticText(this, wxID_ANY, Tr("Pozostała ilość znaków na opis misji:")));
    m_room = bold(m_ids.room, "0");
    grid->Add(m_room);
    grid->AddGrowableCol(1);
    column->Add(grid, 0, wxEXPAND | wxALL, 10);
    auto *note = new wxStaticText(
        this, wxID_ANY,
        Tr("UWAGA: długość nazwy rejestratora powinna zostać dobrana z uwzględnieniem pozostawienia "
           "wystarczającej (stosownie do potrzeb) ilości miejsca na opis misji."));
    note->Wrap(FromDIP(420));
    column->Add(note, 0, wxLEFT | wxRIGHT, 10);
    column->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 10);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(column);
    binder().BindText(ButtonNameForm::kName, m_name);
    SetInitialField(ButtonNameForm::kName);
    m_name->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { OnNameChange(); });
    TransferDataToWindow();
    OnNameChange();
}

void CDialogButtonName::OnNameChange() {
    const ButtonNameForm::Counts c = m_form.Count(m_name->GetValue());
    m_name->SetMaxLength(c.limit);
    m_length->SetLabel(wxString::Format("%d", static_cast<int>(c.length)));
    m_room->SetLabel(wxString::Format("%d", static_cast<int>(c.room)));
}

bool RunButtonNameDialog(wxWindow *parent, const ButtonModel &model, const std::string &serial, std::string &name) {
    ButtonNameForm form(model);
    form.SetText(ButtonNameForm::kName, FromCp1250(name));
    CDialogButtonName dialog(parent, form, wxString::FromUTF8(serial));
    if (dialog.ShowModal() != wxID_OK) return false;
    return ButtonNameForm::NameBytes(form.Text(ButtonNameForm::kName), name, nullptr);
}
