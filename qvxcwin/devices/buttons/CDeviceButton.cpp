/*
 * Carries out the button loggers' commands on the device: changing the name, setting the clock,
 * starting and stopping a mission, clearing the memory and saving read-outs. One code path serves
 * the four kinds; the model supplies captions, request codes, messages and the status decoder. The
 * commands first check communication, then judge the mission from a freshly copied status, ask or
 * refuse, and only then send. Read-outs instead go through makers that copy the status when they
 * are called.
 */
#include "qvxcwin/devices/buttons/CDeviceButton.h"

#include <algorithm>
#include <cstring>

#include "common/records/kapsel_ds1921_records.h"
#include "common/records/kapsel_ds1923_records.h"
#include "qvxcwin/devices/framework/CDialogLoggerWriteSetup.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/devices/buttons/ButtonMission.h"
#include "qvxcwin/devices/buttons/ButtonNameDialog.h"
#include "qvxcwin/res/Cp1250.h"

namespace {

// Copies the text into the field, cut to leave its NUL.
template <size_t N>
void put_text(char (&field)[N], const std::string &text) {
    // Zeroing the whole field first supplies the NUL and clears the tail: with N = 4, "abcdef" is
    // stored as "abc" and a NUL.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The record type is deduced from the marshal function, so the two can't be mismatched. Both texts
// travel in one record, so a caller changing one must pass the other's current value too.
template <typename Name>
bool send_name_record(CDeviceModel &device, unsigned caption, const std::string &name, const std::string &description,
                      int (*marshal)(bbuf_t *, marshal_mode_t, Name *)) {
    Name record{};
    put_text(record.name, name);
    put_text(record.description, description);
    return device.SendRecord(101, caption, record, marshal);
}

}  // namespace

// The model is kept by reference and must outlive the device; its device pointer is dereferenced
// here, so it can't be null.
CDeviceButton::CDeviceButton(qvxc_device_t *context, CSite *site, const ButtonModel &model)
    : CDeviceModel(context, site, *model.device), m_button(model) {}

// Every call copies and decodes anew. A method that needs several fields to agree should take one
// copy and keep it.
std::optional<ButtonStatus> CDeviceButton::CopyStatus() {
    std::vector<uint8_t> bytes;
    if (!CopyStatusBytes(bytes)) return std::nullopt;
    return m_button.decode(bytes);
}

// Without a status the state is 0.
int CDeviceButton::GetMissionState() {
    const std::optional<ButtonStatus> status = CopyStatus();
    return status ? ButtonMissionStateOf(m_button.kind, *status) : 0;
}

// Without a status the answer is false, the same as for an idle logger.
bool CDeviceButton::IsMissionActive() {
    const std::optional<ButtonStatus> status = CopyStatus();
    return status && ButtonMissionActive(m_button.kind, *status);
}

// The three Kapsel kinds share the DS1921 name record; only the TQ-211 has its own.
bool CDeviceButton::SendName(const std::string &name, const std::string &description) {
    if (m_button.kind == ButtonKind::kTq211)
        return send_name_record(*this, m_button.caption_name, name, description, marshal_tq211_name);
    return send_name_record(*this, m_button.caption_name, name, description, marshal_kapsel_ds1921_name);
}

bool CDeviceButton::SetName() {
    if (!CheckCommunication()) return false;
    const std::optional<ButtonStatus> status = CopyStatus();
    if (!status) return false;
    if (ButtonMissionActive(m_button.kind, *status)) return Tell(m_button.name_refused);
    std::string name = status->name;
    // The dialog edits the local copy of the name through the reference; nothing is sent unless it
    // returns true.
    const bool ok = RunWithSite([&] { return RunButtonNameDialog(nullptr, m_button, ButtonRomText(*status), name); });
    // The description stays as the device has it.
    return ok && SendName(name, status->description);
}

bool CDeviceButton::StartMission() {
    if (!CheckCommunication()) return false;
    std::optional<ButtonStatus> status = CopyStatus();
    if (!status) return false;
    if (status->running && !Ask(m_button.running, wxICON_QUESTION)) return false;
    // The offset belongs to this copy of the status and goes stale once the clock is set, hence
    // the second calculation below. If the user declines setting the clock, the mission is planned
    // with this one.
    int64_t offset = ClockOffset(status->clock);
    if (ClockDiffers(status->clock, 59) && Ask(m_button.clock_differs, wxICON_QUESTION)) {
        if (!SetClock()) return false;
        // The poll brings the set clock; the window keeps painting meanwhile.
        constexpr int poll_ms = 2000;
        GetClock().Wait(poll_ms);
        status = CopyStatus();
        if (!status) return false;
        offset = ClockOffset(status->clock);
    }
    ButtonMissionForm form(m_button, ComputerTime());
    form.m_loggerName = FromCp1250(status->name);
    // The description's room depends on the length of the name, which is sent back unchanged with
    // it below.
    form.m_descriptionRoom =
        ButtonDescriptionRoom(m_button.name_capacity, static_cast<uint32_t>(status->name.size()));
    form.m_clockOffset = offset;
    ClientConfig &config = GetClientConfig();
    form.Load(config.tree(), *status);
    const bool ok = RunWithSite([&] {
        CDialogButtonMission dialog(nullptr, form);
        return dialog.ShowModal() == wxID_OK;
    });
    if (!ok) return false;
    // Stored before anything is sent, so the user's choices are kept even if a request fails; a
    // cancelled dialog stores nothing.
    form.Store(config.tree());
    // The description goes out in the name record, ahead of the start request; if that fails, the
    // mission is not started.
    if (!SendName(status->name, form.m_description)) return false;
    const uint32_t code = m_button.request_start;
    const unsigned caption = m_button.caption_start;
    // Request code and caption come from the model, but each kind has its own settings record and
    // marshal function.
    switch (m_button.kind) {
    case ButtonKind::kTq211: {
        tq211_mission_settings_t settings = form.Tq211Settings();
        return SendRecord(code, caption, settings, marshal_tq211_mission_settings);
    }
    case ButtonKind::kDs1921: {
        kapsel_ds1921_mission_settings_t settings = form.Ds1921Settings();
        return SendRecord(code, caption, settings, marshal_kapsel_ds1921_mission_settings);
    }
    case ButtonKind::kDs1922: {
        kapsel_ds1922_mission_settings_t settings = form.Ds1922Settings();
        return SendRecord(code, caption, settings, marshal_kapsel_ds1922_mission_settings);
    }
    case ButtonKind::kDs1923: {
        kapsel_ds1923_mission_settings_t settings = form.Ds1923Settings();
        return SendRecord(code, caption, settings, marshal_kapsel_ds1923_mission_settings);
    }
    }
    return false;
}

// Sends an empty name with the current description, which would otherwise be wiped along with it.
bool CDeviceButton::ClearName() {
    if (!CheckCommunication()) return false;
    const std::optional<ButtonStatus> status = CopyStatus();
    if (!status) return false;
    if (ButtonMissionActive(m_button.kind, *status)) return Tell(m_button.name_refused);
    if (!Ask(m_button.clear_name, wxICON_WARNING)) return false;
    return SendName(std::string(), status->description);
}

bool CDeviceButton::SynchronizeClock() {
    if (!CheckCommunication()) return false;
    if (IsMissionActive()) return Tell(m_button.clock_refused);
    if (!Ask(m_button.clock_confirm, wxICON_QUESTION)) return false;
    return SetClock();
}

bool CDeviceButton::StopMission() {
    if (!CheckCommunication()) return false;
    // Only an active mission needs confirming; otherwise the stop request goes out without a
    // question.
    if (IsMissionActive() && !Ask(m_button.stop, wxICON_QUESTION)) return false;
    return Send(m_button.request_stop, m_button.caption_stop);
}

bool CDeviceButton::ClearMemory() {
    if (!CheckCommunication()) return false;
    // Read once, so that the question and its icon agree even if the state changes meanwhile.
    const bool active = IsMissionActive();
    if (!Ask(active ? m_button.clear_active : m_button.clear_idle, active ? wxICON_WARNING : wxICON_QUESTION))
        return false;
    return Send(m_button.request_clear, m_button.caption_clear);
}

// The returned maker holds this pointer, so the device must outlive it. It yields null when no
// status can be copied.
ReadoutMaker CDeviceButton::Maker(ButtonReadout::Part part) {
    return [this, part]() -> std::unique_ptr<LogReadout> {
        const std::optional<ButtonStatus> status = CopyStatus();
        if (!status) return nullptr;
        return ButtonReadout::Make(part, m_button, *status, ReadoutSiteName(*this), GetName());
    };
}

bool CDeviceButton::ReadPart(ButtonReadout::Part part, LogDataOpener *opener) {
    return ReadLogToDocument(*this, Maker(part), false, opener);
}

bool CDeviceButton::SaveAs() {
    if (!m_button.device_alarms) return SaveLogToFile(*this, Maker(ButtonReadout::Part::kHistory));
    // The file is named by the status alone; its parts are the user's choice.
    return SaveLogPartsToFile(
        *this, Maker(ButtonReadout::Part::kAlarms), [this](std::vector<std::unique_ptr<LogReadout>> &parts) {
            bool alarms = true, histogram = true, history = true;
            if (!CDialogLoggerWriteSetup::Run(nullptr, alarms, histogram, history)) return false;
            // Fixes the order of the parts whatever is ticked: without the history, the alarms
            // come first and the histogram second.
            const std::pair<bool, ButtonReadout::Part> order[] = {{history, ButtonReadout::Part::kHistory},
                                                                  {alarms, ButtonReadout::Part::kAlarms},
                                                                  {histogram, ButtonReadout::Part::kHistogram}};
            for (const auto &[ticked, part] : order) {
                if (!ticked) continue;
                std::unique_ptr<LogReadout> readout = Maker(part)();
                // One part that can't be made gives up the whole selection.
                if (readout == nullptr) return false;
                parts.push_back(std::move(readout));
            }
            return true;
        });
}
