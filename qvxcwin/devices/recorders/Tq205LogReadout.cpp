#include "qvxcwin/devices/recorders/Tq205LogReadout.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <wx/docview.h>

#include "common/cfg_tree.h"
#include "common/err.h"
#include "qvxcwin/app/CApp.h"
#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/devices/recorders/CDeviceTQ205.h"
#include "qvxcwin/logdata/LogDataExport.h"
#include "qvxcwin/logdata/ReadoutEpisodes.h"
#include "qvxcwin/logview/CDocLogData.h"
#include "qvxcwin/logview/LogDataHost.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

constexpr uint8_t k_light = 5;
constexpr uint16_t k_no_value = 0x7FFF;
// Status offsets: the settings' thresholds and description, the memory range.
constexpr size_t k_low = k_tq205_settings_offset + 36;
constexpr size_t k_high = k_tq205_settings_offset + 52;
constexpr size_t k_description = 68;
constexpr size_t k_first_time = 272;
constexpr size_t k_last_time = 276;
constexpr size_t k_range_valid = 280;

std::string cp1250(const wxString &text) {
    std::string bytes;
    ToCp1250(text, bytes, nullptr);
    return bytes;
}

std::string printf_text(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string printf_text(const char *format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

const char *site_name(CDeviceGeneric &device) {
    const qvxc_site_t *site = device.GetContext()->site;
    return site != nullptr && site->site_name != nullptr ? site->site_name : "";
}

// The answer's owning list, freed on every path.
struct LogAnswer {
    tq205_log_t log;
    LogAnswer() { tq205_log_init(&log); }
    ~LogAnswer() { tq205_log_free(&log); }
    LogAnswer(const LogAnswer &) = delete;
    LogAnswer &operator=(const LogAnswer &) = delete;
};

int read_log_records(CDeviceTQ205 &device, CLogData &log, bool emergency, bool show_failure) {
    const Tq205Model &model = device.Recorder();
    tq205_log_request_t input{static_cast<uint8_t>(emergency ? 1 : 0)};
    LogAnswer answer;
    DeviceRequest request{5,       sizeof input,      &input, sizeof answer.log, &answer.log, model.marshal_log_request,
                          model.marshal_log_records, nullptr, nullptr};
    if (emergency) {
        // Shows its own failures; a cancel shows nothing.
        CDialogConnectionProgressLogRead dialog(nullptr);
        if (!dialog.RunRequest(&device, &request, 1099, true)) return 1;
    } else if (!device.Execute(&request)) {
        if (show_failure) ShowClientError();
        return 1;
    }
    const std::optional<Tq205Status> status = device.CopyStatus();
    if (!status) return 1;
    Tq205WriteSamples(log, *status, answer.log);
    Tq205WriteLogHeader(log, *status, site_name(device), device.GetName());
    return 0;
}

// Runs a command's work on a log: false after a failure, which is shown.
template <typename Work>
bool guarded(Work &&work) {
    bool done = false;
    return GuardLogData([&] { done = work(); }) && done;
}

bool has_data(const Tq205Status &status) {
    const int state = status.GetMemoryState();
    if (state == k_tq205_stopped || state == k_tq205_recording) return true;
    MessageBox(LoadString(5296), wxOK | wxICON_ERROR);
    return false;
}

}  // namespace

const char *Tq205ChannelDescriptor(const Tq205Model &model, uint8_t kind) {
    // Kinds 9 and 10 carry signed values: a signed letter keeps a negative
    // one from reading as about 4.29e9.
    static const char *const descriptors[] = {
        nullptr,
        "x3.2|\xB0" "C|888.88|6|4|d8f0|6569|7fff|7",
        "x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7",
        "w3.1|%|888.8|5|4|0000|03e8|7fff|7",
        "w4.1|hPa|8888.8|18|4|0000|4e20|7fff|7",
        "u4.3|Lux|8888.888|29|4|00000000|0c738000|ffffffff|7",
        "x3.1|g|888.8|30|6|f830|07d0|7fff|7",
        "x3.1|g|888.8|30|6|f830|07d0|7fff|7",
        "x3.1|g|888.8|30|6|f830|07d0|7fff|7",
        "s1.5||8.88888|0|4|0000|ffff|ffff|3",
        "s5||88888|0|4|0000|ffff|ffff|3",
    };
    if (kind < 1 || kind > model.max_kind || kind >= std::size(descriptors)) return nullptr;
    return descriptors[kind];
}

Tq205SampleValue Tq205ValueOf(uint8_t kind, uint16_t raw) {
    const int32_t s = static_cast<int16_t>(raw);
    switch (kind) {
        case 3:
        case 4: return {raw, raw, raw == k_no_value};
        case k_light: {
            const int32_t v = raw == k_no_value ? -1 : Tq205DecodeLightLevel(raw);
            return {static_cast<uint32_t>(v), v, v == -1};
        }
        case 9: {
            // The 64-bit product shifted arithmetically, as the device scales it.
            const auto v = static_cast<int32_t>((int64_t{s} * 100000) >> 15);
            return {static_cast<uint32_t>(v), v, v == -1};
        }
        case 10: return {static_cast<uint32_t>(s * 4), s * 4, false};
        default: return {raw, s, raw == k_no_value};
    }
}

int32_t Tq205ThresholdOf(uint8_t kind, int16_t setting) {
    return kind == k_light ? Tq205DecodeLightLevel(static_cast<uint16_t>(setting)) : setting;
}

std::string Tq205ThresholdText(uint8_t kind, bool low, int32_t threshold) {
    const char *sign = threshold < 0 ? "-" : "";
    const auto magnitude = static_cast<unsigned>(threshold < 0 ? -int64_t{threshold} : int64_t{threshold});
    const char *op = low ? "<" : ">";
    switch (kind) {
        case 1: return printf_text("%s %s%u.%02u", op, sign, magnitude / 100, magnitude % 100);
        case k_light: return printf_text("%s %u.%03u", op, magnitude / 1000, magnitude % 1000);
        case 2:
        case 3:
        case 4:
        case 6:
        case 7:
        case 8: return printf_text("%s %s%u.%u", op, sign, magnitude / 10, magnitude % 10);
        // The converter channels have no scale of their own: the raw threshold.
        default: return printf_text("%s %d", op, threshold);
    }
}


void Tq205WriteSamples(CLogData &log, const Tq205Status &status, const tq205_log_t &answer) {
    const Tq205Model &model = status.Model();
    const std::string low_event = " - " + cp1250(LoadString(85));
    const std::string high_event = " - " + cp1250(LoadString(86));
    const std::string gap_event = " - " + cp1250(LoadString(84));
    std::vector<std::unique_ptr<ReadoutChannel>> channels(k_tq205_channels);
    std::vector<uint8_t> kinds(k_tq205_channels);
    for (size_t c = 0; c < k_tq205_channels; ++c) {
        const uint8_t kind = status.Kinds()[c];
        const char *descriptor = Tq205ChannelDescriptor(model, kind);
        if (descriptor == nullptr) continue;
        kinds[c] = kind;
        ReadoutChannelSpec spec;
        spec.series = cp1250(status.GetChannelName(static_cast<int>(c), true, false));
        spec.descriptor = descriptor;
        spec.thresholds.low_enabled = status.Setting(7 + c) != 0;
        spec.thresholds.low = Tq205ThresholdOf(kind, static_cast<int16_t>(status.U16(k_low + 2 * c)));
        spec.thresholds.high_enabled = status.Setting(15 + c) != 0;
        spec.thresholds.high = Tq205ThresholdOf(kind, static_cast<int16_t>(status.U16(k_high + 2 * c)));
        spec.low_name = spec.series + low_event;
        spec.high_name = spec.series + high_event;
        spec.gap_name = spec.series + gap_event;
        spec.low_text = Tq205ThresholdText(kind, true, spec.thresholds.low);
        spec.high_text = Tq205ThresholdText(kind, false, spec.thresholds.high);
        spec.lines = kind <= 8;
        // A line holds the threshold in the width of the channel's values.
        const uint32_t mask = kind == k_light ? 0xFFFFFFFFu : 0xFFFFu;
        spec.low_line = static_cast<uint32_t>(spec.thresholds.low) & mask;
        spec.high_line = static_cast<uint32_t>(spec.thresholds.high) & mask;
        channels[c] = std::make_unique<ReadoutChannel>(std::move(spec), answer.interval_s);
    }
    list_node_t *cursor = list_begin(&answer.samples);
    while (const auto *sample = static_cast<const tq205_sample_t *>(list_next_data(&answer.samples, &cursor))) {
        for (size_t c = 0; c < k_tq205_channels; ++c) {
            if (channels[c] == nullptr || sample->present[c] == 0) continue;
            const Tq205SampleValue v = Tq205ValueOf(kinds[c], static_cast<uint16_t>(sample->value[c]));
            channels[c]->Sample(log, sample->time, v.cell, v.value, v.bad);
        }
    }
    for (auto &channel : channels)
        if (channel != nullptr) channel->Finish();
    for (auto &channel : channels)
        if (channel != nullptr) channel->WriteEpisodes(log);
}

void Tq205WriteLogHeader(CLogData &log, const Tq205Status &status, const std::string &site_name,
                         const std::string &device_name) {
    const auto *description = reinterpret_cast<const char *>(status.Settings() + k_description);
    log.WriteText("domain", "%s - %s", site_name.c_str(), device_name.c_str());
    log.WriteText("type", "%s", status.Model().log_type);
    log.WriteText("sn", "%u", unsigned{status.SerialNumber()});
    log.WriteText("description", "%.*s",
                  static_cast<int>(strnlen(description, k_tq205_settings_size - k_description)), description);
    if (status.S32(k_first_time) > 0) {
        log.WriteText("time_start", "%lu", static_cast<unsigned long>(status.U32(k_first_time)));
        log.WriteText("time_stop", "%lu", static_cast<unsigned long>(status.U32(k_last_time)));
    }
    log.WriteText("sample_rate", "%u min", unsigned{status.Setting(23)});
}

std::string Tq205DefaultFileName(const Tq205Model &model, uint16_t serial, int64_t first_time) {
    return SafeFileName(
        printf_text("%s_%u_%s.qdm", model.log_type, unsigned{serial}, qdm_format_time(first_time).c_str()));
}

int Tq205ReadLogRecords(CDeviceTQ205 &device, CLogData &log, bool emergency) {
    return read_log_records(device, log, emergency, true);
}

bool Tq205ReadLogToDocument(CDeviceTQ205 &device, bool emergency, LogDataOpener *opener) {
    CApp *app = GetApp();
    if (emergency) {
        if (opener != nullptr)
            opener->CloseDocuments();
        else if (app != nullptr)
            app->CloseLogDataDocuments();
    }
    if (!device.CheckCommunication()) return false;
    const std::optional<Tq205Status> status = device.CopyStatus();
    if (!status || (!emergency && !has_data(*status))) return false;
    // The log reaches the data set only once it is whole, so a failure
    // leaves the data set as it was.
    auto log = std::make_unique<CLogDataNoFile>();
    const bool read = guarded([&] {
        log->OpenNoFile();
        log->m_name = cp1250(wxString::Format(LoadString(device.Recorder().log_name), unsigned{status->SerialNumber()}));
        log->m_captionsFromProducer = true;
        return Tq205ReadLogRecords(device, *log, emergency) == 0;
    });
    if (!read) return false;
    const LogDataSource source{wxString(), log.get()};
    wxDocument *document = opener != nullptr ? opener->Open(source)
                           : app != nullptr  ? app->OpenDocumentFile(source)
                                             : nullptr;
    if (emergency)
        if (auto *doc = dynamic_cast<CDocLogData *>(document)) doc->m_reportRowNumbers = 1;
    return true;
}

bool Tq205SaveLog(CDeviceTQ205 &device) {
    if (!device.CheckCommunication()) return false;
    const std::optional<Tq205Status> status = device.CopyStatus();
    if (!status || !has_data(*status)) return false;
    ClientConfig &config = GetClientConfig();
    FileRequest request;
    request.name = wxString(Tq205DefaultFileName(device.Recorder(), status->SerialNumber(), status->S32(k_first_time)));
    request.filter = LoadString(1398);
    request.default_extension = "qdm";
    request.must_exist = false;
    if (const char *folder = cfg_get(config.tree(), "options", "last_dir")) request.folder = wxString(folder, wxConvFile);
    wxString chosen;
    CSite *site = device.GetSite();
    if (site != nullptr) site->Lock();
    const bool picked = GetPrompt().SaveFile(request, nullptr, chosen);
    if (site != nullptr) site->Unlock();
    if (!picked) return false;
    const std::string path(chosen.mb_str(wxConvFile));
    cfg_set(config.tree(), "options", "last_dir", FolderOf(path).c_str());
    config.Save();

    LogDataMessage failure;
    bool request_failed = false;
    const SaveResult result = SaveLogFile(path, GetLogDataPrompt(), [&](CLogData &file) {
        Tq205WriteLogHeader(file, *status, site_name(device), device.GetName());
        if (Tq205ReadLogRecords(device, file, false) != 0) {
            // Shown already; the half-made file is dropped.
            request_failed = true;
            throw CLogDataException(ERR_OPERATION_ABORTED, path);
        }
    }, &failure);
    if (result == SaveResult::kFailed && !request_failed) ShowLogDataMessage(failure);
    return result == SaveResult::kSaved;
}

void Tq205OpenEmbeddedLog(CLogDataNoFile &log, const Tq205Model &model, uint16_t serial) {
    log.Close();
    log.OpenNoFile();
    log.m_name = printf_text(model.embedded_name, static_cast<unsigned long>(serial));
    log.m_captionsFromProducer = false;
}

void Tq205UpdateEmbeddedLog(CDeviceTQ205 &device, const Tq205Status &status) {
    CLogDataNoFile &log = device.EmbeddedLog();
    const int last = status.S32(k_last_time);
    const bool valid = status.Byte(k_range_valid) != 0;
    const bool stale = !valid && log.IsOpen() && qdb_dir_count(&log) > 1;
    try {
        if (device.m_lastSampleTime != last || stale) Tq205OpenEmbeddedLog(log, device.Recorder(), status.SerialNumber());
        if (valid && status.S32(k_first_time) > 0 && device.m_lastSampleTime != last) {
            // A refresh shows nothing: the log simply stays empty.
            if (read_log_records(device, log, false, false) == 0) log.ReadHeader(CurrentLogDataOptions());
        }
    } catch (const std::exception &) {
        // A half-built log would mislead the pages: start it afresh, empty.
        try {
            Tq205OpenEmbeddedLog(log, device.Recorder(), status.SerialNumber());
        } catch (const std::exception &) {
        }
    }
    device.m_lastSampleTime = last;
}
