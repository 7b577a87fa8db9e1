// The Bluetooth and display settings of the TQ-246 and TQ-251v2: a record
// form per settings block over a table per model, the dialogs and the
// commands that read, edit and write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/controls/RecordForm.h"

class CDeviceModel;

// A model's Bluetooth record: its size and where it says whether the
// printer PIN is in use (none: always).
struct MeterBluetoothTable {
    size_t record_size;
    std::optional<size_t> printer_pin_used{};
};
extern const MeterBluetoothTable k_tq246_bluetooth_table;
extern const MeterBluetoothTable k_tq251v2_bluetooth_table;

class MeterBluetoothForm : public RecordForm {
public:
    // Fields by their controls; the radio pairs by the "on" choice.
    static constexpr int k_module_on = 2713, k_module_off = 2714;
    static constexpr int k_active = 2715, k_inactive = 2716;
    static constexpr int k_pin = 2717, k_printer_pin = 2718, k_address = 2441;
    static constexpr size_t k_address_at = 8, k_address_size = 12;

    // usb: the meter is reached over USB; otherwise the module's switch
    // and PINs are shown only and go back as they came.
    MeterBluetoothForm(const MeterBluetoothTable &table, std::vector<uint8_t> record, bool usb);

    bool Usb() const { return m_usb; }
    bool PrinterPinUsed() const;
    // Whether the field's control takes input.
    bool Editable(int field) const;
    // The record into the fields: the switch by whether its byte is set,
    // the printer PIN empty when it is not in use, the address up to its
    // first NUL.
    void Show();

private:
    const MeterBluetoothTable &m_table;
    bool m_usb;
};

// "Niektóre ustawienia są dostępne tylko przy komunikacji USB"
wxString MeterBluetoothUsbNotice();

class CDialogMeterBluetooth : public CFormDialog {
public:
    // The USB notice shows once, as the dialog comes up, when the meter is
    // not reached over USB.
    CDialogMeterBluetooth(wxWindow *parent, const wxString &device_name, MeterBluetoothForm &form);
};

// A model's display codes by number: the quantities a place of a screen
// shows, "Brak" first.
struct MeterDisplayTable {
    std::span<const char *const> codes;  // UTF-8
};
extern const MeterDisplayTable k_tq246_display_table;
extern const MeterDisplayTable k_tq251v2_display_table;

class MeterDisplayForm : public RecordForm {
public:
    static constexpr int k_screens = 10, k_places = 3;
    static constexpr size_t k_record_size = 30;

    MeterDisplayForm(const MeterDisplayTable &table, std::vector<uint8_t> record);

    const MeterDisplayTable &Table() const { return m_table; }
    // The control of a place (0..2) of a screen (0..9).
    static int ControlOf(int screen, int place);
    // The record into the choices; a code the list lacks shows none.
    void Show();

private:
    const MeterDisplayTable &m_table;
};

class CDialogMeterDisplay : public CFormDialog {
public:
    CDialogMeterDisplay(wxWindow *parent, const wxString &device_name, MeterDisplayForm &form);
};

// The commands: read, edit, write. The Bluetooth settings need the module;
// its service data (MeterServiceBluetooth.h) also a panel not reached over
// Bluetooth.
bool Tq246BluetoothCommand(CDeviceModel &device);
bool Tq251v2BluetoothCommand(CDeviceModel &device);
bool Tq246DisplayCommand(CDeviceModel &device);
bool Tq251v2DisplayCommand(CDeviceModel &device);
