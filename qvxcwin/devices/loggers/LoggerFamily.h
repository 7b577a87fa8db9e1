// What the loggers (TQ-217, ZO-421V, TQ-224, TQ-414) share beyond the
// device-family layer: their memory states as the command state of the
// layer's rules, the tenths text and the live cells of their windows, the
// clock check before a mission start and the erase that a write needs while
// the memory holds a registration's data.
//
// The family's files, written once for all four:
//
// - LoggerFamily.h: the memory states 1 (empty), 2 (data kept), 3 (recording)
//   as the command state of the rules (k_logger_idle, k_logger_with_data,
//   k_logger_running, k_logger_data_kept, LoggerState), the tenths text of
//   their windows (LoggerTenths), the ±59 s clock check before a mission
//   start (LoggerCheckClock, or LoggerSyncClock for a model whose dialog then
//   needs the new difference), the erase before a write that loses a kept
//   registration (LoggerEraseThenWrite), the hundredths text
//   (LoggerHundredths) and the read-out's progress report 1 as the bar's
//   percent (LoggerReadoutProgress).
// - LoggerEpisodes.h: the per-channel episodes of a read-out whose channels
//   change name or limits from sample to sample (LoggerChannelEpisodes over
//   the layer's tracker with the loggers' policy): the caller judges each
//   sample (no value, below, above, or a kind without limits) and gives the
//   names an episode takes when it is added; each list goes into the entry
//   its first episode names.
// - LoggerName.h: the five name dialogs as one form and one dialog over a row
//   of rules per model (k_tq212_name ... k_tq421a_name: remaining rule, line
//   length, messages, what happens after Yes), counted in the device's bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <wx/string.h>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/framework/CViewDeviceForm.h"

class CDialogConnectionProgress;

// Memory states: 1 an empty memory, 2 data kept from a finished or pending
// registration, 3 a running registration.
enum LoggerMemoryState : int { k_logger_empty = 1, k_logger_kept = 2, k_logger_recording = 3 };

// The command states of the loggers' rules.
constexpr uint32_t k_logger_idle = StateBits({k_logger_empty, k_logger_kept});
constexpr uint32_t k_logger_with_data = StateBits({k_logger_kept, k_logger_recording});
constexpr uint32_t k_logger_running = StateBits({k_logger_recording});
constexpr uint32_t k_logger_data_kept = StateBits({k_logger_kept});

// 3 while recording; else 2 when the memory holds data; else 1.
constexpr int LoggerState(bool recording, bool holds_data) {
    return recording ? k_logger_recording : holds_data ? k_logger_kept : k_logger_empty;
}

// A signed value in tenths as the logger windows show it: the prefix, "-"
// when negative, the whole part, the options' decimal separator, the tenths
// digit, one blank and the unit ("-12,5 °C").
wxString LoggerTenths(int32_t tenths, const wxString &unit, const wxString &prefix = wxString());
// The same for a value in hundredths, with two digits ("21,05 °C").
wxString LoggerHundredths(int32_t hundredths, const wxString &unit, const wxString &prefix = wxString());

// A window's cells of the live status (copied by Copy): usable while
// communicating with a compatible version; without a status, the cells of
// an empty one.
template <typename Status, auto Copy, std::vector<FormCell> (*Cells)(const Status &, bool)>
std::vector<FormCell> LoggerLiveCells(CDeviceGeneric &device, bool communicating) {
    device.CheckKindChange();
    const bool usable = communicating && !device.IsVersionIncompatible();
    auto *model = dynamic_cast<CDeviceModel *>(&device);
    const std::optional<Status> s = model != nullptr ? Copy(*model) : std::nullopt;
    return Cells(s ? *s : Status{}, usable && s.has_value());
}

// The largest difference between the device's clock and the computer's
// that a mission start takes without asking.
constexpr int64_t k_logger_clock_limit_s = 59;

// Before a mission start: when the device's clock differs from the
// computer's by more than the limit (offset: the computer's lead), the
// question; Yes sets the clock. False only when that setting failed.
bool LoggerCheckClock(CDeviceModel &device, int64_t offset, unsigned question);
// The same for a model that then works with the lead: once the clock is
// set, 2 s for the device to report it, and the lead again from the clock
// it reports (device_clock; nothing keeps the old lead).
bool LoggerSyncClock(CDeviceModel &device, int64_t &offset, unsigned question,
                     const std::function<std::optional<int64_t>()> &device_clock);

// The questions and refusal of a mission start.
struct LoggerStartTexts {
    unsigned stop_before_start;  // a mission runs, or the memory is neither empty nor kept
    unsigned start_erases;       // the kept data go
    unsigned clock_differs;
};

// A mission start's first steps over the status: the refusal unless the
// memory is empty or kept and nothing records; a kept memory erased once
// the user agrees; then the clock check with the lead the device's clock
// had before the erase. False when the command is to stop.
template <typename Status>
bool LoggerBeginStart(CDeviceModel &device, const Status &s, const LoggerStartTexts &texts,
                      const RequestArgs &erase) {
    const int state = s.MemoryState();
    if ((state != k_logger_empty && state != k_logger_kept) || s.Recording())
        return device.Tell(texts.stop_before_start);
    const int64_t offset = CDeviceModel::ComputerTime() - int64_t{s.Config().clock};
    if (!s.MemoryEmpty()) {
        if (!device.Ask(texts.start_erases, wxICON_QUESTION, true)) return false;
        if (!device.Send(erase)) return false;
    }
    return LoggerCheckClock(device, offset, texts.clock_differs);
}

// A write that loses a kept registration: the erase first unless the
// memory is empty, and the write only once it succeeded.
bool LoggerEraseThenWrite(CDeviceModel &device, bool memory_empty, const RequestArgs &erase,
                          const RequestArgs &write);


// The read-out's progress: report 1 with a data block sets the bar to the
// block's first 32-bit number under the dialog's state text; true when
// handled, false leaves every other report to the dialog.
bool LoggerReadoutProgress(CDialogConnectionProgress &dialog, int32_t value, uint32_t length, const void *data);
