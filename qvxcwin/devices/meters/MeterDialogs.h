// The dialogs the meter commands open, one function each. Every meter holds
// its own set (CDeviceMeter::Dialogs), the program's to begin with; a test
// sets its own on the meter it drives. Each runs modal over a copy of the
// record's bytes and gives the edited bytes back only on OK.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/defs.h>
#include <wx/string.h>

struct MeterAlarmTable;
struct MeterBluetoothTable;
struct MeterDisplayTable;
struct MeterLogTable;
struct MeterServiceTable;
struct MeterSettingsTable;
enum class TqcKind;

// The program's own dialogs.
bool RunMeterAlarmsDialog(const MeterAlarmTable &table, const wxString &title, std::vector<uint8_t> &record,
                          const std::vector<bool> &present);
bool RunMeterLogDialog(const MeterLogTable &table, const wxString &device_name, std::vector<uint8_t> &record,
                       const std::vector<bool> &present, int groups);
bool RunMeterSettingsDialog(const MeterSettingsTable &table, const wxString &caption, std::vector<uint8_t> &record);
bool RunMeterServiceDialog(const MeterServiceTable &table, const wxString &title, std::vector<uint8_t> &record,
                           uint8_t fw_revision);
bool RunMeterBluetoothDialog(const MeterBluetoothTable &table, const wxString &device_name,
                             std::vector<uint8_t> &record, bool usb);
bool RunMeterDisplayDialog(const MeterDisplayTable &table, const wxString &device_name, std::vector<uint8_t> &record);
// Shows the service data block; true when it ended with OK.
bool RunMeterServiceBluetoothDialog(TqcKind kind, const wxString &device_name, const std::vector<uint8_t> &block);

// Runs the dialog (made with no parent over the caption and the form) modal;
// on OK the record takes the form's bytes.
template <typename Dialog, typename Form>
bool RunMeterRecordDialog(const wxString &caption, Form &form, std::vector<uint8_t> &record) {
    Dialog dialog(nullptr, caption, form);
    if (dialog.ShowModal() != wxID_OK) return false;
    record = form.Record();
    return true;
}

struct MeterDialogs {
    std::function<bool(const MeterAlarmTable &, const wxString &title, std::vector<uint8_t> &record,
                       const std::vector<bool> &present)>
        alarms = RunMeterAlarmsDialog;
    std::function<bool(const MeterLogTable &, const wxString &device_name, std::vector<uint8_t> &record,
                       const std::vector<bool> &present, int groups)>
        log = RunMeterLogDialog;
    std::function<bool(const MeterSettingsTable &, const wxString &caption, std::vector<uint8_t> &record)> settings =
        RunMeterSettingsDialog;
    std::function<bool(const MeterServiceTable &, const wxString &title, std::vector<uint8_t> &record,
                       uint8_t fw_revision)>
        service = RunMeterServiceDialog;
    std::function<bool(const MeterBluetoothTable &, const wxString &device_name, std::vector<uint8_t> &record,
                       bool usb)>
        bluetooth = RunMeterBluetoothDialog;
    std::function<bool(const MeterDisplayTable &, const wxString &device_name, std::vector<uint8_t> &record)>
        display = RunMeterDisplayDialog;
    std::function<bool(TqcKind kind, const wxString &device_name, const std::vector<uint8_t> &block)>
        service_bluetooth = RunMeterServiceBluetoothDialog;
};
