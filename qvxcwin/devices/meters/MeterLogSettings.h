// The logging settings of the meters: a table per model over its log
// settings record, one record form over it and one dialog. While logging
// is off every row but the switch itself is greyed, neither checked nor
// stored, so what the meter holds goes back as it came; so does a group
// the list does not offer and the quantity of a channel the meter does
// not measure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/controls/RecordForm.h"
#include "qvxcwin/devices/meters/MeterLogRules.h"

class CDeviceMeter;
class CDurationCtrl;

// A logged quantity: the check box, its caption and its flag's offset;
// channel: its place in the model's rules and presence flags.
struct MeterLogQuantity {
    int channel;
    int id;
    const char *caption;  // UTF-8
    size_t offset;
};

// A model's log settings record as the form sees it.
struct MeterLogTable {
    const MeterLogRules &rules;
    size_t record_size;
    size_t interval, group, logging, overwrite, sound;  // offsets (interval 16 bits, group 8)
    std::span<const MeterLogQuantity> quantities;
    // Quantities are offered only for the channels the status has present
    // (otherwise every one is).
    bool by_presence = false;
};
extern const MeterLogTable k_tq231_log_table;
extern const MeterLogTable k_tq241_log_table;
extern const MeterLogTable k_tq251_log_table;
extern const MeterLogTable k_tq246_log_table;
extern const MeterLogTable k_tq251v2_log_table;

class MeterLogForm : public RecordForm {
public:
    static constexpr int k_logging = 2331;    // "Rejestracja włączona"
    static constexpr int k_interval = 2024;   // "Interwał rejestracji:"
    static constexpr int k_overwrite = 2332;  // "Nadpisywanie po zapełnieniu pamięci"
    static constexpr int k_sound = 2333;      // "Sygnalizacja dźwiękowa rejestracji"
    static constexpr int k_group = 2409;      // "Grupa pomiaru:"
    static constexpr size_t k_max_quantities = 16;

    // present: by channel, whether the meter measures it; groups: how many
    // the list offers.
    MeterLogForm(const MeterLogTable &table, std::vector<uint8_t> record, std::vector<bool> present, int groups);

    const MeterLogTable &Table() const { return m_table; }
    int Groups() const { return m_groups; }
    bool Present(int channel) const;
    // Whether the rows under the switch take values: logging on.
    bool LoggingOn() const { return Value(k_logging) != 0; }
    bool QuantityEnabled(size_t index) const;

    // The interval the record holds, and the one picked: none when the
    // picker's time does not fit 32 bits.
    uint32_t StoredInterval() const;
    void SetPicked(int64_t days, int64_t hours, int64_t minutes, int64_t seconds);
    std::optional<uint32_t> Picked() const { return m_picked; }

    std::optional<FormError> Commit() override;

private:
    void Show();

    const MeterLogTable &m_table;
    std::vector<bool> m_present;
    int m_groups;
    std::optional<uint32_t> m_picked;
};

class CDialogMeterLogSettings : public CFormDialog {
public:
    CDialogMeterLogSettings(wxWindow *parent, const wxString &device_name, MeterLogForm &form);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    CDurationCtrl *Interval() const { return m_interval; }

private:
    void ApplyEnabling();
    MeterLogForm &m_form;
    CDurationCtrl *m_interval = nullptr;
};

// "Rejestracja": the clock check, the read of the settings, the dialog,
// the write; no request when the dialog is cancelled.
bool Tq231LogSettings(CDeviceMeter &device);
bool Tq241LogSettings(CDeviceMeter &device);
bool Tq251LogSettings(CDeviceMeter &device);
bool Tq246LogSettings(CDeviceMeter &device);
bool Tq251v2LogSettings(CDeviceMeter &device);
