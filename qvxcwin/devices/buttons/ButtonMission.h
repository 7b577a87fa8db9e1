// The mission start of the TQ-211 and the DS1921: the description with its
// room, the start (by the key, now, after a delay, at a set time), the
// memory-full choice, the interval in minutes and the two thresholds; the
// values remembered in the client configuration under the model's section,
// and the settings record the start request sends.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/cfg_tree.h"
#include "common/records/kapsel_ds1921_records.h"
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
    };
    static const MissionTimingFields k_timing;

    ButtonMissionForm(const ButtonModel &model, int64_t computer_now);

    const ButtonModel &Model() const { return m_model; }
    bool ByKey() const { return m_model.kind == ButtonKind::kTq211; }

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

    tq211_mission_settings_t Tq211Settings() const;
    kapsel_ds1921_mission_settings_t Ds1921Settings() const;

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

    ButtonMissionForm &m_form;
    const MissionTimingIds m_timingIds;  // the box keeps them
    std::unique_ptr<MissionTimingBox> m_timing;
    wxTextCtrl *m_description = nullptr;
    wxStaticText *m_room = nullptr;
};
