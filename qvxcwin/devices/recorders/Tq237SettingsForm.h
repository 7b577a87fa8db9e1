// The general settings of the TQ-237 and TQ-423 as a form without a
// window: switch-off times, logging, its interval, overwriting and sound,
// the group, the session name, the panel's temperature resolution and the
// hub's input modes; over a copy of the status record whose settings
// request 3 then writes whole, alarm block and reserved bytes as they came.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "qvxcwin/controls/FormModel.h"
#include "qvxcwin/devices/recorders/Tq237Status.h"

class Tq237SettingsForm : public FormModel {
public:
    enum Field {
        kAutoOff = 1,
        kAutoOffMinutes,
        kBacklight,
        kBacklightMinutes,
        kResolution,  // 0: 0,1 °C, 1: 0,01 °C (the TQ-237's)
        kLogging,
        kInterval,  // seconds
        kOverwrite,
        kSound,
        kGroup,
        kSession,
        kInput1,  // the hub's input modes: an index of ModeItems
        kInput2,
        kInput3,
    };
    // The input modes in the order of the lists.
    static constexpr std::array<uint32_t, 6> k_modes = {0, 1, 2, 3, 4, 10};

    explicit Tq237SettingsForm(const Tq237Status &status);

    const Tq237Status &Status() const { return m_status; }
    bool HasInputs() const { return m_status.Model().inputs > 0; }
    std::vector<wxString> ModeItems() const;
    // The settings block as request 3 sends it.
    std::vector<uint8_t> Settings() const;
    // After the commit: another mode on any input than before.
    bool InputsChanged() const;

    std::optional<FormError> Commit() override;

private:
    Tq237Status m_status;
    std::array<uint32_t, 3> m_modes{};
};
