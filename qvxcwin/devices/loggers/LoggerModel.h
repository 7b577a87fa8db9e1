// What the loggers' device classes share over their status record: the
// copy of it, the memory state their rules read, the read-outs of one
// request, and the edit of the name in their identifier record.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/common/DeviceReadout.h"

// The requests of the identifier record, the same in every logger.
constexpr uint32_t k_logger_read_ident = 100;
constexpr uint32_t k_logger_write_ident = 101;

// Copies text into a field, cut to leave room for its NUL, the rest zero.
template <size_t N>
void LoggerSetText(char (&field)[N], const std::string &text) {
    memset(field, 0, N);
    memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The name's edit: the identifier read, the name field through the dialog
// while the site is held, and the identifier written back as read but for
// that field.
template <typename Ident, size_t N>
bool LoggerEditName(CDeviceModel &device, unsigned reading, unsigned writing,
                    int (*marshal)(bbuf_t *, marshal_mode_t, Ident *), char (Ident::*field)[N],
                    const std::function<bool(std::string &name)> &dialog) {
    auto ident = std::make_unique<Ident>();
    if (!device.ReceiveRecord(k_logger_read_ident, reading, *ident, marshal)) return false;
    char(&text)[N] = (*ident).*field;
    std::string name(text, strnlen(text, N));
    if (!device.RunWithSite([&] { return dialog(name); })) return false;
    LoggerSetText(text, name);
    return device.SendRecord(k_logger_write_ident, writing, *ident, marshal);
}

// The name's erase: the warning asked (no_default: No is its default), then
// the identifier written empty.
template <typename Ident>
bool LoggerEraseName(CDeviceModel &device, unsigned question, bool no_default, unsigned writing,
                     int (*marshal)(bbuf_t *, marshal_mode_t, Ident *)) {
    if (!device.Ask(question, wxICON_WARNING, no_default)) return false;
    auto ident = std::make_unique<Ident>();
    return device.SendRecord(k_logger_write_ident, writing, *ident, marshal);
}

// The memory's erase: the warning while its data are in use, else the
// question (no_default: No is their default); then the erase request.
inline bool LoggerEraseMemory(CDeviceModel &device, bool in_use, unsigned warning, unsigned question,
                              bool no_default, const RequestArgs &erase) {
    const bool asked = in_use ? device.Ask(warning, wxICON_WARNING, no_default)
                              : device.Ask(question, wxICON_QUESTION, no_default);
    return asked && device.Send(erase);
}

// A logger's device class over its status (copied by Copy) and, for a
// model whose read-out is one request, its read-out class (made from the
// status, the site's and the device's names and the moment).
template <typename Status, auto Copy, typename Readout = void>
class LoggerModel : public CDeviceModel {
public:
    using CDeviceModel::CDeviceModel;

    std::optional<Status> CopyStatus() { return Copy(*this); }
    // The family's memory state, 0 without a status.
    int GetMemoryState() {
        const std::optional<Status> s = CopyStatus();
        return s ? s->MemoryState() : 0;
    }
    bool IsMissionActive() {
        const std::optional<Status> s = CopyStatus();
        return s && s->MissionActive();
    }
    // The command state of the model's rules.
    static int MemoryStateOf(CDeviceModel &device) { return static_cast<LoggerModel &>(device).GetMemoryState(); }

    bool ReadLog() { return ReadLogToDocument(*this, Readouts(), false); }
    bool SaveLog() { return SaveLogToFile(*this, Readouts()); }

protected:
    // The read-outs of the live status.
    ReadoutMaker Readouts() {
        return [this]() -> std::unique_ptr<LogReadout> {
            const std::optional<Status> s = CopyStatus();
            if (!s) return nullptr;
            return std::make_unique<Readout>(*s, ReadoutSiteName(*this), GetName(), ComputerTime());
        };
    }
};
