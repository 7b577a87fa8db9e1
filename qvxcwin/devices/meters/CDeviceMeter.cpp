/*
 * Runs the commands the meters share, each on a fresh status copy taken through the model's table.
 * A command typically checks the link, takes the status, asks the user and only then sends its
 * request; false means that it stopped on the way. SetPanelMode notes the sequence number and time
 * of a change it sent, and IsPanelModePending drops that note once the change is settled.
 * MeterCommandState turns both the note and the status into the state that enables the commands.
 */
#include "qvxcwin/devices/meters/CDeviceMeter.h"

#include "common/records/tq241_records.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/devices/common/DeviceReadout.h"

namespace {

// The limit either way before the logging settings offer to set the clock.
constexpr int64_t k_clock_limit_s = 90;

// The cast is unchecked: only a CDeviceMeter may be passed.
CDeviceMeter &meter_of(CDeviceModel &device) { return static_cast<CDeviceMeter &>(device); }

}  // namespace

// A reported clock fault comes first, whatever the memory holds. Drift counts only with an empty
// memory, since OnSetTime refuses otherwise: 90 s apart is still kNone, 91 s is kDiffers.
MeterClockCheck CheckMeterClock(const MeterStatus &status, int64_t now) {
    if (status.err_clock) return MeterClockCheck::kClockError;
    const int64_t lead = now - static_cast<int64_t>(status.device_time);
    if ((lead < -k_clock_limit_s || lead > k_clock_limit_s) && status.memory_fill == 0) return MeterClockCheck::kDiffers;
    return MeterClockCheck::kNone;
}

// The 16-bit signed difference carries across the wrap: reported 65535 against sent 0 gives -1,
// still pending; reported 1 against sent 65535 gives 2, done.
bool MeterModePending(uint16_t reported, uint16_t sent) { return static_cast<int16_t>(reported - sent) < 0; }

int MeterState(CDeviceModel &device) { return meter_of(device).MeterCommandState(); }

CDeviceMeter::CDeviceMeter(qvxc_device_t *context, CSite *site, const MeterModel &meter)
    : CDeviceModel(context, site, meter.info), m_meter(meter) {}

std::optional<MeterStatus> CDeviceMeter::Status() {
    return m_meter.status != nullptr ? m_meter.status(*this) : std::nullopt;
}

// No status counts as state 1, so the commands stay disabled until a record can be read.
int CDeviceMeter::MeterCommandState() {
    const std::optional<MeterStatus> status = Status();
    if (!status) return 1;
    return status->charging_mode || IsPanelModePending() ? 1 : 0;
}

// Not a pure query: it clears m_modeSent when the wait is over, and later calls then return at
// once.
bool CDeviceMeter::IsPanelModePending() {
    if (!m_modeSent) return false;
    // A lost link or a meter that never reports the change (it restarted)
    // must not hold every command back for good.
    const bool expired = GetClock().MonotonicMs() - m_modeSentAt > k_mode_timeout_ms;
    const std::optional<MeterStatus> status = IsCommunicating() && !expired ? Status() : std::nullopt;
    if (!status || !MeterModePending(status->mode_sequence, m_modeSequence)) m_modeSent = false;
    return m_modeSent;
}

bool CDeviceMeter::SetPanelMode(bool charging) {
    if (!CheckCommunication()) return false;
    const std::optional<MeterStatus> status = Status();
    if (!status || m_meter.panel_mode_request == 0) return false;
    // The cast wraps the counter, 65535 to 0, as MeterModePending expects.
    tq241_panel_mode_t mode{static_cast<uint8_t>(charging ? 1 : 0), static_cast<uint16_t>(status->mode_sequence + 1)};
    if (!SendRecord(m_meter.panel_mode_request, kMeterWritingCaption, mode, marshal_tq241_panel_mode)) return false;
    // Noted only after the request went out, so a failed send holds no command back.
    m_modeSequence = mode.counter;
    m_modeSent = true;
    m_modeSentAt = GetClock().MonotonicMs();
    return true;
}

bool CDeviceMeter::OnSetTime() {
    if (!CheckCommunication()) return false;
    const std::optional<MeterStatus> status = Status();
    if (!status) return false;
    // The logged samples keep the times they were taken with.
    if (status->memory_fill != 0) return Tell(kMeterClockNeedsEmptyMemory, 0);
    if (!Ask(kMeterClockQuestion, wxICON_QUESTION)) return false;
    // All ones: the server sets the meter to its own computer's time.
    tq241_clock_t clock{0xFFFFFFFFu, 0, 0};
    return SendRecord(Model().clock.request, Model().clock.caption, clock, marshal_tq241_clock);
}

bool CDeviceMeter::CheckClockBeforeLogSettings() {
    const std::optional<MeterStatus> status = Status();
    if (!status) return false;
    // Declining stops the settings after a clock fault but not after mere drift. On a yes
    // OnSetTime asks its own question too, and a no there stops the settings in both cases.
    switch (CheckMeterClock(*status, ComputerTime())) {
    case MeterClockCheck::kClockError:
        if (!Ask(kMeterClockErrorQuestion, wxICON_QUESTION)) return false;
        return OnSetTime();
    case MeterClockCheck::kDiffers:
        // Declined: the settings go on with the meter's own time.
        return !Ask(kMeterClockDriftQuestion, wxICON_QUESTION) || OnSetTime();
    case MeterClockCheck::kNone:
        break;
    }
    return true;
}

bool CDeviceMeter::OnEraseMemory() {
    if (!CheckCommunication()) return false;
    const std::optional<MeterStatus> status = Status();
    if (!status) return false;
    const bool logging = status->log_interval != 0;
    if (!Ask(logging ? kMeterEraseRunningQuestion : kMeterEraseQuestion, logging ? wxICON_WARNING : wxICON_QUESTION,
             true))
        return false;
    // The erase request differs by model, so it is looked up under the offset MeterCommands gives
    // the erase row.
    const CommandRule *rule = FindRule(Model().command_base + 11);
    return rule != nullptr && Send(rule->request, kMeterErasingCaption);
}

std::unique_ptr<LogReadout> CDeviceMeter::MakeReadout() {
    const std::optional<MeterStatus> status = Status();
    return status && m_meter.readout != nullptr ? m_meter.readout(*this, *status) : nullptr;
}

bool CDeviceMeter::ReadLog(LogDataOpener *opener) {
    // The status is taken when the helper calls the maker, not here.
    return ReadLogToDocument(*this, [this] { return MakeReadout(); }, false, opener);
}

bool CDeviceMeter::OnSaveAs() {
    return SaveLogToFile(*this, [this] { return MakeReadout(); });
}
