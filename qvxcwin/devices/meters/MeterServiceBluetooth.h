// The Bluetooth module's service data of the TQ-246 and TQ-251v2: shown,
// kept in a calibration file and shown again from one. Nothing goes back
// to the meter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "qvxcwin/devices/meters/TqcFile.h"

class CDeviceModel;
class wxStaticText;
class wxTextCtrl;

// What a failed load or save says.
wxString TqcResultMessage(TqcResult result);

// The block the meter answers (124 bytes: the text, a byte the files do not
// keep, the serial number) and where the data shown came from.
class MeterServiceBluetooth {
public:
    static constexpr size_t k_block_size = 124;
    static constexpr size_t k_serial_at = 122;

    MeterServiceBluetooth(TqcKind kind, std::vector<uint8_t> block);

    TqcKind Kind() const { return m_kind; }
    const std::vector<uint8_t> &Block() const { return m_block; }
    bool FromFile() const { return m_fromFile; }
    // The text up to its first NUL; the serial number; the source.
    wxString DataText() const;
    wxString SerialText() const;
    wxString SourceText() const;
    // Empty, or the message of the failure, which changes nothing.
    wxString Load(const std::string &path);
    wxString Save(const std::string &path) const;

private:
    TqcKind m_kind;
    std::vector<uint8_t> m_block;
    bool m_fromFile = false;
};

class CDialogMeterServiceBluetooth : public wxDialog {
public:
    static constexpr int k_serial = 2303, k_data = 2718, k_source = 2429, k_load = 2428, k_save = 2427;

    CDialogMeterServiceBluetooth(wxWindow *parent, const wxString &device_name, MeterServiceBluetooth &model);

    void OnLoadFromFile();
    void OnSaveToFile();

private:
    void ShowData();

    MeterServiceBluetooth &m_model;
    wxTextCtrl *m_serial, *m_data;
    wxStaticText *m_source;
};

// Read the service data and show them; true when the dialog ended with OK.
bool Tq246ServiceBluetoothCommand(CDeviceModel &device);
bool Tq251v2ServiceBluetoothCommand(CDeviceModel &device);
