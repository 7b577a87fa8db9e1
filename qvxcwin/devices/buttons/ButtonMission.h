// The mission start of the button loggers: the description with its room,
// the start (by the key, now, after a delay, at a set time), the memory-full
// choice, the interval (minutes; the DS1922 and DS1923 in days, hours,
// minutes and seconds) and the thresholds, and on the DS1922 and DS1923 the
// save-battery mode, the start on an alarm, the resolutions, the alarms and
// the logged quantities; the values remembered in the client configuration
// under the model's section, and the settings record the start request
// sends.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/cfg_tree.h"
#include "common/records/kapsel_ds1921_records.h"
#include "common/records/kapsel_ds1923_records.h"
#include "common/records/tq211_records.h"
#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/devices/buttons/ButtonStatus.h"
#include "qvxcwin/devices/common/MissionTiming.h"

class wxStaticText;
class wxTextCtrl;

class ButtonMissionForm : public FormModel, public MissionTiming {
public:
    enum Field {
        kDescription = 1,
        kStartKey,    // radio: without the key, by the key (TQ-211)
        kStartMode,   // radio: now, after the delay, at the set time
        kStartDelay,  // minutes
        kRollover,    // radio: stop, overwrite
        kInterval,    // minutes
        kLow,         // degrees, one decimal
        kHigh,
        kUnusedStop,  // the shared timing's end, which these loggers lack
        kUnusedDuration,
        // The DS1922 and DS1923.
        kDays,
        kHours,
        kMinutes,
        kSeconds,
        kSaveBattery,
        kStartOnAlarm,
        kTHiRes,
        kRhHiRes,
        kTLowAlarm,
        kTHighAlarm,
        kRhLowAlarm,
        kRhHighAlarm,
        kTLogging,
        kRhLogging,
        kRhLow,  // percent, one decimal
        kRhHigh,
    };
    static const MissionTimingFields k_timing;

    ButtonMissionForm(const ButtonModel &model, int64_t computer_now);

    const ButtonModel &Model() const { return m_model; }
    bool ByKey() const { return m_model.kind == ButtonKind::kTq211; }
    // The interval in seconds, with the DS1922's and DS1923's own choices.
    bool Seconds() const { return m_model.kind == ButtonKind::kDs1922 || Humidity(); }
    bool Humidity() const { return m_model.kind == ButtonKind::kDs1923; }

    // Which of the DS1922's and DS1923's controls the checks enable.
    struct Switches {
        bool t_hi_res = true, rh_hi_res = true, seconds = true;
        bool low = true, high = true, rh_low = true, rh_high = true;
    };
    // A click on a check: save-battery mode clears the resolutions and the
    // seconds; the alarms enable their thresholds.
    Switches ChecksChanged();

    // What the caller gives: the logger's name, the room its name leaves
    // for the description, and the computer's lead over the logger's clock.
    wxString m_loggerName;
    uint32_t m_descriptionRoom = 0;
    int64_t m_clockOffset = 0;

    // The last values from the configuration (the thresholds default to the
    // logger's own).
    void Load(const cfg_tree_t *config, const ButtonStatus &status);
    // After OK: the values back into the configuration (not saved here).
    void Store(cfg_tree_t *config) const;

    // A click on a start radio.
    void ModesChanged();
    // "Pozostała ilość znaków: %d" or "Brak miejsca na opis misji"; false:
    // the counter is greyed. limit: the characters the edit takes (0: any).
    wxString RoomText(bool &enabled, uint32_t &limit) const;

    // OK's steps in order on the logger's clock; the results below.
    std::optional<FormError> Apply(int64_t computer_now);
    uint32_t m_startDelay = 0;
    uint32_t m_sampleRate = 0;
    int32_t m_low = 0;
    int32_t m_high = 0;
    bool m_byKey = false;
    bool m_overwrite = true;
    std::string m_description;  // CP1250
    int32_t m_rhLow = 0;
    int32_t m_rhHigh = 0;

    tq211_mission_settings_t Tq211Settings() const;
    kapsel_ds1921_mission_settings_t Ds1921Settings() const;
    kapsel_ds1922_mission_settings_t Ds1922Settings() const;
    kapsel_ds1923_mission_settings_t Ds1923Settings() const;

private:
    const ButtonModel &m_model;
};

class CDialogButtonMission : public CFormDialog {
public:
    CDialogButtonMission(wxWindow *parent, ButtonMissionForm &form);

protected:
    std::optional<FormError> Commit() override;

private:
    void ModeChanged();
    void DescriptionChanged();
    void ChecksChanged();

    ButtonMissionForm &m_form;
    const MissionTimingIds m_timingIds;  // the box keeps them
    std::unique_ptr<MissionTimingBox> m_timing;
    wxTextCtrl *m_description = nullptr;
    wxStaticText *m_room = nullptr;
};
