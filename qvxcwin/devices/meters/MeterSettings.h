// The meters' user settings (power-off, LCD backlight, Auto-Stop,
// temperature resolution, sea-level pressure, duct cross-section,
// psychrometer): a table per dialog names the groups it has, in the order
// OK checks them, and where each value lies in the dialog's record; one
// record form and one dialog serve all eight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/controls/RecordForm.h"

class CDeviceModel;
class CDurationCtrl;

enum class MeterSettingsGroup : uint8_t { kPowerOff, kBacklight, kAutoStop, kResolution, kPressure, kDuct, kPsychro };

struct MeterSettingsTable {
    const char *caption;  // after the device's name (UTF-8)
    std::span<const MeterSettingsGroup> groups;
    size_t size;  // of the record
    // Offsets of the values in the record: flags and minutes one byte
    // each, the Auto-Stop seconds and the psychrometric constant 16 bits,
    // pressure and cross-section 32 bits.
    size_t auto_off = 0, auto_off_minutes = 0;
    size_t backlight = 0, backlight_minutes = 0;
    // The TQ-246's byte saying the panel can switch its backlight off (none:
    // always offered).
    std::optional<size_t> backlight_option{};
    size_t resolution = 0;
    size_t auto_stop = 0;
    size_t pressure = 0, duct = 0;
    size_t psychro_active = 0, psychro_constant = 0;
    // The TQ-241's own radios (2485 "0,1", 2486 "0,01") and message.
    bool short_resolution = false;
};

// Records of the dialogs that edit more than one device record.
struct Tq231PanelRecord {
    uint8_t auto_off, auto_off_minutes;
    uint8_t high_resolution;
};
struct Tq251PanelRecord {
    uint8_t auto_off, auto_off_minutes;
    uint8_t high_resolution;
    uint16_t auto_stop;  // seconds, 0: off
};

extern const MeterSettingsTable k_tq231_settings_table;  // "Ustawienia"
extern const MeterSettingsTable k_tq231_turn_off_table;  // "Automatyczne wyłączanie"
extern const MeterSettingsTable k_tq231_psychro_table;   // tq231_psychro_t
extern const MeterSettingsTable k_tq241_turn_off_table;  // tq241_turn_off_t
extern const MeterSettingsTable k_tq241_resolution_table;  // one byte
extern const MeterSettingsTable k_tq246_settings_table;  // tq246_settings_t
extern const MeterSettingsTable k_tq251_settings_table;  // Tq251PanelRecord
extern const MeterSettingsTable k_tq251v2_settings_table;  // tq251v2_settings_t

class MeterSettingsForm : public RecordForm {
public:
    // Control numbers; 2331 and 2332 are each dialog's first and second
    // check box.
    static constexpr int k_first_check = 2331, k_second_check = 2332;
    static constexpr int k_minutes = 2440, k_backlight_minutes = 2320, k_auto_stop = 2547;
    static constexpr int k_pressure = 2441, k_duct = 2442, k_constant = 2437;

    MeterSettingsForm(const MeterSettingsTable &table, std::vector<uint8_t> record);

    const MeterSettingsTable &Table() const { return m_table; }
    bool Has(MeterSettingsGroup group) const;
    // The resolution group's field: its first radio.
    int ResolutionField() const { return m_table.short_resolution ? 2485 : 2486; }
    bool BacklightOffered() const;
    // Whether a control takes input now (its check box ticked, the
    // backlight offered).
    bool ControlEnabled(int id) const;
    // The record into the fields: minutes only where their check box is
    // ticked, the resolution as a flag.
    void Show();

private:
    const MeterSettingsTable &m_table;
};

class CDialogMeterSettings : public CFormDialog {
public:
    CDialogMeterSettings(wxWindow *parent, const wxString &caption, MeterSettingsForm &form);

    bool TransferDataToWindow() override;

protected:
    std::optional<FormError> Commit() override;

private:
    void ApplyEnabling();
    MeterSettingsForm &m_form;
    CDurationCtrl *m_autoStop = nullptr;
};

// The dialog's caption: the device's name, then the table's.
wxString MeterSettingsCaption(const MeterSettingsTable &table, const wxString &device_name);

// The commands: read, edit, write. The TQ-231's and TQ-251's panel
// settings send only what changed, one request per device record; the
// others write back whatever OK gives.
bool Tq231PanelSettings(CDeviceModel &device);
bool Tq231TurnOff(CDeviceModel &device);
bool Tq231Psychro(CDeviceModel &device);  // with the site held
bool Tq241TurnOff(CDeviceModel &device);
bool Tq241Resolution(CDeviceModel &device);
bool Tq246Settings(CDeviceModel &device);
bool Tq251Settings(CDeviceModel &device);
bool Tq251v2Settings(CDeviceModel &device);
