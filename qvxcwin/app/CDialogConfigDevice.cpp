#include "qvxcwin/app/CDialogConfigDevice.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "qvxcwin/app/CSite.h"
#include "qvxcwin/controls/CPictureCtrl.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/Pictures.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"
#include "qvxcwin/res/ProgramStrings.h"

namespace {

// The longest text a port list is asked for.
constexpr uint16_t k_port_text = 2048;

}  // namespace

CDialogConfigDevice::CDialogConfigDevice(wxWindow *parent, CSite *site, DeviceTypeForm &form)
    : CFormDialog(parent, LoadString(k_string_device_type), form), m_pSite(site), m_form(form) {
    auto *column = new wxBoxSizer(wxVERTICAL);
    m_types = new wxChoice(this, kTypeList);
    for (const DeviceTypeRow &row : DeviceTypeRows()) m_types->Append(Tr(row.title));
    column->Add(m_types, 0, wxEXPAND | wxALL, 10);
    m_hint = new wxStaticText(this, wxID_ANY, wxString());
    column->Add(m_hint, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    m_serial = new wxRadioButton(this, kSerial, LoadString(k_string_serial_port), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    column->Add(m_serial, 0, wxLEFT | wxRIGHT, 10);
    auto *ports = new wxBoxSizer(wxHORIZONTAL);
    m_ports = new wxComboBox(this, kPortList, wxString(), wxDefaultPosition, wxSize(320, -1));
    m_ports->SetToolTip(LoadString(k_string_port_hint));
    ports->Add(m_ports, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_refresh = new wxButton(this, kRefresh, LoadString(k_string_refresh));
    ports->Add(m_refresh, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(ports, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    m_usb = new wxRadioButton(this, kUsb, "USB");
    column->Add(m_usb, 0, wxALL, 10);
    m_none = new wxRadioButton(this, wxID_ANY, wxString());
    m_none->Hide();
    // The picture at the left of the choices.
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new CPictureCtrl(this, kPictureDeviceType), 0, wxLEFT | wxTOP, 10);
    row->Add(column, 1, wxEXPAND);
    auto *outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(row, 1, wxEXPAND);
    outer->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(outer);

    m_types->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) { OnTypeChanged(); });
    m_serial->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent &) { OnSerial(); });
    m_usb->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent &) { OnUsb(); });
    m_refresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnRefreshPorts(); });
}

bool CDialogConfigDevice::TransferDataToWindow() {
    m_types->SetSelection(static_cast<int>(m_form.Value(DeviceTypeForm::kType)));
    ShowPorts();
    ShowChoices();
    return true;
}

void CDialogConfigDevice::ShowPorts() {
    const DeviceTypeForm::PortList list = m_form.FillPortList();
    m_ports->Clear();
    for (const wxString &text : list.texts) m_ports->Append(text);
    if (list.selected >= 0) m_ports->SetSelection(list.selected);
    else m_ports->ChangeValue(wxString());
}

void CDialogConfigDevice::ShowChoices() {
    const wxString hint = DeviceTypeHint(m_types->GetSelection());
    if (hint != m_hint->GetLabel()) {
        m_hint->SetLabel(hint);
        m_hint->Wrap(FromDIP(360));
        Layout();
        Fit();
    }
    const DeviceTypeForm::Choices choices = m_form.CurrentChoices();
    const long connection = m_form.Value(DeviceTypeForm::kConnection);
    m_serial->Enable(choices.serial_enabled);
    m_usb->Enable(choices.usb_enabled);
    if (connection == DeviceTypeForm::kSerial) m_serial->SetValue(true);
    else if (connection == DeviceTypeForm::kUsb) m_usb->SetValue(true);
    else m_none->SetValue(true);
    m_ports->Enable(choices.ports_enabled);
    m_refresh->Enable(choices.ports_enabled);
}

void CDialogConfigDevice::ReadControls() {
    m_form.SetValue(DeviceTypeForm::kType, m_types->GetSelection());
    m_form.SetText(DeviceTypeForm::kPort, m_ports->GetValue());
    m_form.ChooseConnection(m_serial->GetValue() ? DeviceTypeForm::kSerial
                            : m_usb->GetValue()  ? DeviceTypeForm::kUsb
                                                 : DeviceTypeForm::kNone);
}

void CDialogConfigDevice::OnTypeChanged() {
    ReadControls();
    m_form.OnTypeChanged(m_types->GetSelection());
    ShowChoices();
}

void CDialogConfigDevice::OnSerial() {
    m_form.ChooseConnection(DeviceTypeForm::kSerial);
    ShowChoices();
}

void CDialogConfigDevice::OnUsb() {
    m_form.ChooseConnection(DeviceTypeForm::kUsb);
    ShowChoices();
}

void CDialogConfigDevice::OnRefreshPorts() {
    ReadControls();
    m_form.SetText(DeviceTypeForm::kPort, DeviceTypeForm::PortName(m_form.Text(DeviceTypeForm::kPort)));
    if (m_pSite == nullptr) return;
    m_form.ClearPorts();
    char text[k_port_text] = {};
    if (m_pSite->FindPorts(text, sizeof text, this)) m_form.ReadPorts(text);
    ShowPorts();
}

bool CDialogConfigDevice::TransferDataFromWindow() {
    ReadControls();
    if (const std::optional<FormError> error = m_form.Validate()) {
        binder().Report(*error, this);
        if (wxWindow *control = FindWindow(error->field)) control->SetFocus();
        return false;
    }
    m_form.Accept();
    for (int i = m_form.Conflicts(); i > 0; i--)
        if (MessageBox(LoadString(190), wxYES_NO | wxICON_QUESTION, this) != wxID_YES) return false;
    return true;
}
