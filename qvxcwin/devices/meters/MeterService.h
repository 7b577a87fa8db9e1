// The meters' service settings: the panel's identity (serial number,
// version or options, calibration date, clock shift) and the external
// probe's (type, serial number). One record form and one dialog over a
// table per model and block; the commands read what the dialog starts
// from, run it and write the edited record back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/controls/RecordForm.h"
#include "qvxcwin/devices/meters/MeterModels.h"

// A number of the record with its edit, range and refusal; a number that
// is only shown (editable false) goes back as it came.
struct MeterServiceNumber {
    int id;
    const char *label;  // UTF-8
    size_t offset;
    RecordWidth width;
    int64_t min, max;
    const char *message;  // UTF-8
    bool editable = true;
};

// A group of radio buttons over one byte: the n-th button stores the n-th
// value; a byte of no button selects none.
struct MeterServiceChoice {
    int group;  // the group box, also the form's field
    const char *caption;
    std::span<const int> ids;
    std::span<const char *const> labels;
    size_t offset;
    std::string_view values;
    const char *message;  // none chosen
};

// A check box over a flag byte; an inactive one is shown greyed and
// leaves its flag as it came.
struct MeterServiceCheck {
    int id;
    const char *label;
    size_t offset;
    bool active = true;
};

// A calibration date: its group box, year and month.
struct MeterServiceDate {
    const char *caption;
    MeterServiceNumber year, month;
};

struct MeterServiceTable {
    const char *caption;  // of the dialog, after the device's name
    size_t record_size;
    MeterServiceNumber serial;
    std::span<const MeterServiceChoice> choices{};
    // In the first choice's group box, or in their own with this caption.
    std::span<const MeterServiceCheck> checks{};
    const char *checks_caption = nullptr;
    std::span<const MeterServiceDate> dates{};
    std::span<const MeterServiceNumber> numbers{};  // after the dates
    bool date_button = false;    // "Ustaw bieżącą datę" sets the first date
    bool zero_firmware = false;  // the record's first two bytes go as 0
    // The model's rule over its check boxes, after the choices.
    std::optional<FormError> (*rule)(const FormModel &form) = nullptr;
    // A radio greyed while the firmware revision is below a number (the
    // TQ-231's TQ-235 probe).
    int limited_radio = 0;
    uint8_t limited_below = 0;
};

extern const MeterServiceTable k_tq231_panel_service;      // revision below 20: 'A', 'C', 'E'
extern const MeterServiceTable k_tq231r20_panel_service;   // from 20: 'A', 'D' and the precision mark
extern const MeterServiceTable k_tq241_panel_service;
extern const MeterServiceTable k_tq251_panel_service;
extern const MeterServiceTable k_tq246_panel_service;
extern const MeterServiceTable k_tq251v2_panel_service;
extern const MeterServiceTable k_tq231_probe_service;
extern const MeterServiceTable k_tq251_probe_service;
extern const MeterServiceTable k_tq246_probe_service;
extern const MeterServiceTable k_tq251v2_probe_service;

// The TQ-246's options: Bluetooth needs a measuring option, the
// hygrometer the thermometer.
std::optional<FormError> Tq246OptionRule(const FormModel &form);

class MeterServiceForm : public RecordForm {
public:
    MeterServiceForm(const MeterServiceTable &table, std::vector<uint8_t> record);

    const MeterServiceTable &Table() const { return m_table; }
    // "Ustaw bieżącą datę": the year and month of the local date (0 for
    // both when it has none).
    void SetDate(int year, int month);
    std::optional<FormError> Commit() override;

private:
    const MeterServiceTable &m_table;
};

// The local date of the computer's clock as "Ustaw bieżącą datę" takes it.
std::pair<int, int> MeterServiceToday();

class CDialogMeterService : public CFormDialog {
public:
    // fw_revision: what the meter reports (greys the table's limited radio).
    CDialogMeterService(wxWindow *parent, const wxString &title, MeterServiceForm &form, uint8_t fw_revision = 0xFF);

private:
    void OnSetDate();
    MeterServiceForm &m_form;
};

// The dialog's caption: the device's name, then the table's caption and a
// suffix (the TQ-246's probe, " T2" or " T3").
wxString MeterServiceTitle(const MeterServiceTable &table, const wxString &device_name, const char *suffix = "");

// "Ustawienia serwisowe": the clock shift is read, the dialog starts from
// it and the status, the edited record is written.
bool Tq231PanelService(CDeviceModel &device);
bool Tq241PanelService(CDeviceModel &device);
bool Tq251PanelService(CDeviceModel &device);
bool Tq246PanelService(CDeviceModel &device);
bool Tq251v2PanelService(CDeviceModel &device);
// "Ustawienia serwisowe sondy": the status's probe record, edited and
// written; nothing is read first.
bool Tq231ProbeService(CDeviceModel &device);
bool Tq251ProbeService(CDeviceModel &device);
bool Tq246ProbeT2Service(CDeviceModel &device);
bool Tq246ProbeT3Service(CDeviceModel &device);
bool Tq251v2ProbeService(CDeviceModel &device);

// The service commands of each model's table, enabled as its other
// commands are (and the probe's only with a connected, valid probe).
inline constexpr std::array<CommandRule, 2> k_tq231_service_rules{{
    {.offset = 2, .states = StateBits({0}), .run = Tq231PanelService},
    {.offset = 10, .states = StateBits({0}), .enabled = MeterStatusAllows<Tq231ProbeCommandsAllowed>,
     .run = Tq231ProbeService},
}};
inline constexpr std::array<CommandRule, 1> k_tq241_service_rules{{
    {.offset = 2, .states = StateBits({0}), .run = Tq241PanelService},
}};
inline constexpr std::array<CommandRule, 2> k_tq251_service_rules{{
    {.offset = 2, .states = StateBits({0}), .run = Tq251PanelService},
    {.offset = 10, .states = StateBits({0}), .enabled = MeterStatusAllows<Tq251ProbeCommandsAllowed>,
     .run = Tq251ProbeService},
}};
// The TQ-246's T2 reads as the probe of the one-probe models.
inline constexpr std::array<CommandRule, 3> k_tq246_service_rules{{
    {.offset = 2, .states = StateBits({0}), .run = Tq246PanelService},
    {.offset = 8, .states = StateBits({0}), .enabled = MeterStatusAllows<Tq251ProbeCommandsAllowed>,
     .run = Tq246ProbeT2Service},
    {.offset = 14, .states = StateBits({0}), .enabled = MeterStatusAllows<Tq246ProbeT3CommandsAllowed>,
     .run = Tq246ProbeT3Service},
}};
inline constexpr std::array<CommandRule, 2> k_tq251v2_service_rules{{
    {.offset = 2, .states = StateBits({0}), .run = Tq251v2PanelService},
    {.offset = 8, .states = StateBits({0}), .enabled = MeterStatusAllows<Tq251ProbeCommandsAllowed>,
     .run = Tq251v2ProbeService},
}};
