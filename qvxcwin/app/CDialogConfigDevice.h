// "Typ urządzenia": one device's type and its connection, a serial port
// (from the server's list, or a typed device path) or USB.
#pragma once

#include "qvxcwin/app/SiteConfigForms.h"
#include "qvxcwin/controls/FormBinder.h"

class wxChoice;
class wxComboBox;
class wxRadioButton;
class wxStaticText;
class CSite;

class CDialogConfigDevice : public CFormDialog {
public:
    enum Control { kTypeList = 1680, kPortList = 1679, kSerial = 2273, kUsb = 2274, kRefresh = 2341 };

    // site: where the refresh asks for the ports (may be null).
    CDialogConfigDevice(wxWindow *parent, CSite *site, DeviceTypeForm &form);

    bool TransferDataToWindow() override;
    // The steps, then the result and the question for each device that
    // uses the same port; false keeps the dialog open.
    bool TransferDataFromWindow() override;

    void OnTypeChanged();
    void OnSerial();
    void OnUsb();
    void OnRefreshPorts();

private:
    void ReadControls();
    void ShowChoices();
    void ShowPorts();

    CSite *m_pSite;
    DeviceTypeForm &m_form;
    wxChoice *m_types = nullptr;
    wxComboBox *m_ports = nullptr;
    wxRadioButton *m_serial = nullptr;
    wxRadioButton *m_usb = nullptr;
    wxRadioButton *m_none = nullptr;  // hidden: neither way chosen
    wxWindow *m_refresh = nullptr;
    wxStaticText *m_hint = nullptr;  // what the chosen type needs
};
