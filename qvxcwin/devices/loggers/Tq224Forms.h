// The TQ-224's value dialogs: alarm thresholds (a record form over its
// 24-byte alarm record), channel descriptions (16 fixed-width texts) and
// settings (the 23-byte settings record with its chain rule).
#pragma once

#include <array>
#include <functional>

#include "common/records/tq224_records.h"
#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/controls/RecordForm.h"

// ---- Alarm thresholds ----
class Tq224AlarmsForm : public RecordForm {
public:
    // Controls: the temperatures' boxes, their lower and upper edits, the
    // inputs' boxes.
    static constexpr int k_temperature[4] = {2182, 2183, 2184, 2185};
    static constexpr int k_lower[4] = {2161, 2163, 2164, 2165};
    static constexpr int k_upper[4] = {2162, 2166, 2167, 2168};
    static constexpr int k_input[4] = {2169, 2170, 2171, 2172};
    explicit Tq224AlarmsForm(const tq224_alarms_t &alarms);
    tq224_alarms_t Alarms() const;
};

// ---- Channel descriptions ----
class Tq224DescForm : public FormModel {
public:
    // Row i: description of T(i), of IN(i), the active and inactive texts.
    static constexpr int Temperature(int i) { return 2198 + 4 * i; }
    static constexpr int Input(int i) { return 2199 + 4 * i; }
    static constexpr int Active(int i) { return 2200 + 4 * i; }
    static constexpr int Inactive(int i) { return 2201 + 4 * i; }
    explicit Tq224DescForm(const tq224_desc_t &desc);
    // Each text padded with blanks and cut to its field, then its NUL.
    std::optional<FormError> Commit() override;
    tq224_desc_t m_desc{};
};

// ---- Settings ----
class Tq224SettingsForm : public FormModel {
public:
    enum Field : int {
        kPeriod = 2187,
        kSync = 2188,
        kOverwrite = 1991,  // 0 off (1991), 1 on (1992)
        kBuzzer = 1995,     // 0 on (1995), 1 off (1996)
        kKeypad = 1997,     // 0 allowed (1997), 1 blocked (1998)
        kReport1 = 2189,    // report options 2189-2194; 2191 inverted
    };
    static constexpr int k_temperature[4] = {2182, 2183, 2184, 2185};
    static constexpr int k_input[4] = {2203, 2204, 2205, 2206};
    // Input i active when closed (0, radio 2195 + 2i) or open (1, 2196 + 2i).
    static constexpr int Polarity(int i) { return 2195 + 2 * i; }

    explicit Tq224SettingsForm(const tq224_settings_t &settings);
    // The chain rule over a group of four boxes: each is enabled when every
    // earlier one is set; an unset box clears every box after it. Returns
    // which boxes are enabled.
    std::array<bool, 4> Chain(const int (&boxes)[4]);
    std::optional<FormError> Commit() override;
    tq224_settings_t m_settings{};
};

// The dialogs over the forms; true on OK with the form's record filled.
bool Tq224RunAlarmsDialog(unsigned serial, tq224_alarms_t &alarms);
bool Tq224RunDescDialog(const wxString &device_name, tq224_desc_t &desc);
bool Tq224RunSettingsDialog(const wxString &device_name, tq224_settings_t &settings);

class CDialogTQ224Alarms : public CFormDialog {
public:
    CDialogTQ224Alarms(wxWindow *parent, unsigned serial, Tq224AlarmsForm &form);
    // Both edits of a channel follow its box.
    void ApplyEnabling();
};

class CDialogTQ224Desc : public CFormDialog {
public:
    CDialogTQ224Desc(wxWindow *parent, const wxString &device_name, Tq224DescForm &form);
};

class CDialogTQ224Settings : public CFormDialog {
public:
    CDialogTQ224Settings(wxWindow *parent, const wxString &device_name, Tq224SettingsForm &form);
    // The chain rule on the boxes as they are.
    void ApplyChains();

private:
    Tq224SettingsForm &m_form;
};
