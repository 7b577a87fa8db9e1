// "Start rejestracji" of the TQ-205 and TQ-226 as a form: the 132-byte
// mission settings block edited through the fields a user sees, the mode
// rules between them, and OK's checks in their order, each giving its
// message and the field to focus. The two models differ only in the data
// of Tq205MissionRules. The windows (CDialogTQ205Settings and
// CDialogTQ226Settings) only move values in and out.
#pragma once

#include <cstdint>
#include <optional>

#include "qvxcwin/controls/FormModel.h"
#include "qvxcwin/devices/common/MissionTiming.h"
#include "qvxcwin/devices/recorders/Tq205Status.h"

class CConfigTree;

// Where the two models' mission dialogs differ.
struct Tq205MissionRules {
    unsigned interval_message;
    MissionTimingRules timing;
    unsigned alarm_delay_message, description_left;
    unsigned empty_threshold_message;  // an enabled threshold left empty; 0: it reads as 0
    bool threshold_padding;            // the edits show a blank on each side of the number
    bool acc_high_only;                // acceleration rows have an upper threshold only
    bool acc_axes_follow_x;            // the Y and Z rows are the two after the X channel
    // Channels of a kind the model does not know keep their thresholds
    // (otherwise OK refuses them without a message).
    bool keep_unknown_kinds;
    int description_chars;  // the edit's limit and the counter's start
};

extern const Tq205MissionRules k_tq205_mission_rules;
extern const Tq205MissionRules k_tq226_mission_rules;

class Tq205MissionForm : public FormModel, public MissionTiming {
public:
    // Fields are the control numbers of the TQ-205's window; the TQ-226's
    // window binds its own controls to them.
    enum Field : int {
        kDescription = 2938,
        kDescriptionLeft = 2939,  // "Ilość znaków możliwych do wpisania: %u"
        kInterval = 2959,
        kAlarmDelay = 2838,
        kStartDelay = 2944,
        kDuration = 2954,
        kStartMode = 2941,  // radio group: 2941, 2942, 2943
        kStopMode = 2950,   // radio group: 2950, 2951, 2952
        kStartKey = 2904,
        kStopKey = 2905,
        kFullMinute = 2906,
        kAccMax = 2907,
        kSignalling = 2922,
        kService = 2963,
        kRollover = 2960,  // radio group: 2960 stop logging, 2961 overwrite
    };
    // The eight channel rows' controls, channel 1 first.
    enum ChannelControl : int {
        kLowCheck1 = 2888, kLowCheck2 = 2909, kLowCheck3 = 2893, kLowCheck4 = 2895,
        kLowCheck5 = 2897, kLowCheck6 = 2899, kLowCheck7 = 2901, kLowCheck8 = 2903,
        kLowEdit1 = 2806, kLowEdit2 = 2807, kLowEdit3 = 2826, kLowEdit4 = 2828,
        kLowEdit5 = 2830, kLowEdit6 = 2832, kLowEdit7 = 2834, kLowEdit8 = 2836,
        kHighCheck1 = 2891, kHighCheck2 = 2910, kHighCheck3 = 2911, kHighCheck4 = 2912,
        kHighCheck5 = 2913, kHighCheck6 = 2914, kHighCheck7 = 2915, kHighCheck8 = 2916,
        kHighEdit1 = 2808, kHighEdit2 = 2809, kHighEdit3 = 2825, kHighEdit4 = 2827,
        kHighEdit5 = 2829, kHighEdit6 = 2831, kHighEdit7 = 2833, kHighEdit8 = 2835,
        kUnit1 = 2889, kUnit2 = 2890, kUnit3 = 2892, kUnit4 = 2894,
        kUnit5 = 2896, kUnit6 = 2898, kUnit7 = 2900, kUnit8 = 2902,
        kName1 = 2925, kName2 = 2917, kName3 = 2918, kName4 = 2919,
        kName5 = 2920, kName6 = 2921, kName7 = 2923, kName8 = 2924,
    };
    static const int k_low_checks[8], k_low_edits[8], k_high_checks[8], k_high_edits[8], k_units[8], k_names[8];

    // What the window shows of one channel row.
    struct Row {
        bool shown = false;
        bool low_shown = false;
        bool high_shown = false;
        bool editable = true;  // false: the thresholds pass through as they are
        wxString name;
        wxString unit;
    };
    // The timing's fields.
    static const MissionTimingFields k_timing;

    Tq205MissionForm(const Tq205Model &model, int64_t computer_now);

    // Filled by the caller before the window opens, read after OK.
    const Tq205Model &m_model;
    const Tq205MissionRules &m_rules;
    Tq205Settings m_settings{};
    Tq205Record m_status{};
    int m_serialNumber = 0;
    int32_t m_clockOffset = 0;  // computer time minus device clock, s

    // The remembered settings of the model's section over the members.
    void LoadRemembered(const CConfigTree &config);
    // What a confirmed mission leaves for the next one.
    void StoreRemembered(CConfigTree &config) const;

    wxString Caption() const;
    // The members into the fields (the window's first showing).
    void ToFields();
    // A click on a mode or option: bytes and modes from the fields, with
    // start by key ruling out the set times.
    void OnModeChanged();
    // The description's length limit and the text left beside it.
    int DescriptionLimit() const;
    // Cuts the description to the limit (a line break counts once); true
    // when it was longer.
    bool ClipDescription();
    void OnDescriptionChanged();
    Row GetRow(int channel) const;
    // A threshold edit as its refusal names it: the row and the side.
    wxString ThresholdName(int channel, int field) const;

    // OK: the fields into the settings block in order, every number read
    // strictly; the first failure (the dialog stays open), or nothing when
    // the dialog may close.
    std::optional<FormError> Apply(int64_t computer_now);

    // One threshold text by the channel's kind; the kind's message when out
    // of range, a message-less error for a kind without thresholds. The
    // error names field only when the model's refusals take the focus.
    std::optional<FormError> ParseThreshold(const wxString &text, int channel, int field, int16_t *out) const;
    // The stored threshold as the edit shows it.
    wxString ThresholdText(int kind, int16_t value) const;

    uint8_t Byte(size_t k) const { return m_settings[k]; }
    void SetByte(size_t k, uint8_t v) { m_settings[k] = v; }
    uint32_t U32(size_t k) const;
    void SetU32(size_t k, uint32_t v);
    int16_t S16(size_t k) const;
    void SetS16(size_t k, int16_t v);
    // The kinds of the rows as shown (the Y and Z axes vanish with AccMax).
    int Kind(int channel) const { return m_rowKinds[channel]; }

    // The row's controls are hidden: no channel, or a kind the model knows
    // that has no thresholds.
    bool IsHiddenKind(int kind) const;
    // A kind beyond the model's own.
    bool IsUnknownKind(int kind) const { return !m_model.kinds->Knows(kind); }
    // The kind's table row when it has thresholds, else null.
    const ChannelKind *ThresholdKind(int kind) const;

private:
    bool HasAccelerometer() const;
    void ApplyAccelerometerMode();
    const char *Section() const { return m_model.dash_text; }

    uint8_t m_rowKinds[8] = {};
};
