// The alarm thresholds of the TQ-237 and TQ-423 as forms without a window:
// one threshold record (kind, input, direction, value, switch) and the list
// of all of them with the device-wide switches, over a copy of the status
// record whose alarm block request 10 then sends.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/string.h>

#include "qvxcwin/controls/FormModel.h"
#include "qvxcwin/devices/recorders/Tq237Status.h"

// A threshold typed by the user as the model stores it: ',' read as '.',
// the leading number scaled by 10^decimals and rounded half away from
// zero; a whole-number kind takes the leading integer ("12,7" is 12).
int64_t Tq237ScaleThreshold(const wxString &text, int decimals);

// One threshold record being edited.
class Tq237AlarmForm : public FormModel {
public:
    enum Field { kEnabled = 1, kKind, kInput, kDirection, kThreshold };
    // kDirection: 0 lower ("Alarm dolny"), 1 upper.

    Tq237AlarmForm(const Tq237Status &status, int row);

    const Tq237Status &Status() const { return m_status; }
    int Row() const { return m_row; }
    bool HasInputs() const { return m_status.Model().inputs > 0; }
    // The kind list's items (item k is kind k) and the input list's.
    std::vector<wxString> KindItems() const;
    std::vector<wxString> InputItems() const;
    // The unit beside the value, of the kind chosen now.
    wxString UnitText() const;
    // The kind list's selection changed. The kinds' marks follow the
    // chosen input (KindItems).
    void OnKindChanged();

    std::optional<FormError> Commit() override;

private:
    const ChannelKind *ChosenKind() const;

    Tq237Status m_status;
    int m_row;
    int m_kind;  // 255 (TQ-237) while none is chosen
};

// The list of the threshold records with the alarming and sound switches.
class Tq237AlarmsForm : public FormModel {
public:
    enum Field { kAlarming = 1, kSound };

    explicit Tq237AlarmsForm(const Tq237Status &status);

    const Tq237Status &Status() const { return m_status; }
    int Rows() const { return m_status.Model().alarms.count; }
    bool HasInputs() const { return m_status.Model().inputs > 0; }

    // A row's cells (number, activity, input, kind, condition; the TQ-237
    // has no input cell) and its image: 0 the tick, 1 the cross.
    struct RowCells {
        std::array<wxString, 5> cells;
        int image;
    };
    RowCells Cells(int row) const;
    // The buttons "Edytuj", "Włącz", "Wyłącz" for the selected row (-1:
    // none), while alarming is on.
    struct Buttons {
        bool edit = false, on = false, off = false;
        bool operator==(const Buttons &) const = default;
    };
    Buttons ButtonsFor(int row) const;
    void SetEnabled(int row, bool on);
    // An edited record back into its row.
    void Take(const Tq237AlarmForm &edited);
    // The alarm block with the switches, as request 10 sends it.
    std::vector<uint8_t> Block() const;

    std::optional<FormError> Commit() override;

private:
    Tq237Status m_status;
};

// The alarm history's rows: number, input (the hub's), kind, extreme,
// condition, first and last time.
std::vector<std::array<wxString, 7>> Tq237HistoryRows(const Tq237Model &model,
                                                      const std::vector<Tq237AlarmEvent> &events);
// "Skasuj historię alarmów": the question, the erase (request 12), and
// only after it succeeded the read again (request 11); true when the
// history was read anew.
bool Tq237EraseAlarmHistory(const std::function<bool()> &ask, const std::function<bool(uint32_t code)> &request);
