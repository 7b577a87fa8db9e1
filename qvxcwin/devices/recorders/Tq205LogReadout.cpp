#include "qvxcwin/devices/recorders/Tq205LogReadout.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <unistd.h>

#include <wx/docview.h>

#include "common/bbuf.h"
#include "common/cfg_tree.h"
#include "common/err.h"
#include "qvxcwin/app/CApp.h"
#include "qvxcwin/app/CDeviceGeneric.h"
#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/logdata/LogDataExport.h"
#include "qvxcwin/logdata/ReadoutEpisodes.h"
#include "qvxcwin/logview/CDocLogData.h"
#include "qvxcwin/logview/LogDataHost.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

template <typename Record, int (*Marshal)(bbuf_t *, marshal_mode_t, Record *)>
int marshal_as(bbuf_t *stream, marshal_mode_t mode, void *record) {
    return Marshal(stream, mode, static_cast<Record *>(record));
}

constexpr uint8_t k_light = 5;
constexpr uint16_t k_no_value = 0x7FFF;
constexpr size_t k_settings_size = 132;
constexpr size_t k_description = 68;  // settings offset of the mission description

// The string table's text in CP1250.
std::string text_cp1250(unsigned id) {
    std::string bytes;
    ToCp1250(LoadString(id), bytes, nullptr);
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

// The settings block as it travels: the description lies over several of
// the record's fields.
std::array<uint8_t, k_settings_size> settings_bytes(const tq205_settings_t &settings) {
    std::array<uint8_t, k_settings_size> bytes{};
    bbuf_t stream;
    bbuf_zero(&stream);
    tq205_settings_t copy = settings;
    if (bbuf_alloc(&stream, k_settings_size) == 0 &&
        marshal_tq205_mission_settings(&stream, MARSHAL_WRITE, &copy) == 0 && stream.length == k_settings_size)
        std::memcpy(bytes.data(), stream.start, k_settings_size);
    bbuf_free(&stream);
    return bytes;
}

// TODO(fold): the device class's light-level decoding.
int32_t decode_light_level(uint16_t code) {
    const uint32_t exponent = code >> 12;
    const uint32_t mantissa = ((code >> 8) & 0x0F) * 16 + (code & 0x0F);
    return static_cast<int32_t>((mantissa << exponent) * 50);
}

// TODO(fold): the device class's short channel names ("T1", "RH").
std::string short_channel_name(const Tq205Model &model, const Tq205ReadoutStatus &status, int channel) {
    auto group = [&](uint8_t kind) { return kind == 2 ? 1 : kind; };
    auto known = [&](uint8_t kind) { return kind >= 1 && kind <= model.max_kind; };
    const uint8_t kind = status.kinds[static_cast<size_t>(channel)];
    if (!known(kind)) return text_cp1250(617) + std::to_string(channel + 1);
    int count = 0, ordinal = 0;
    for (int c = 0; c < static_cast<int>(TQ205_CHANNELS); ++c) {
        const uint8_t other = status.kinds[static_cast<size_t>(c)];
        if (!known(other) || group(other) != group(kind)) continue;
        ++count;
        if (c == channel) ordinal = count;
    }
    static const char *const names[] = {"", "T", "T", "RH", "P", "R", "AccX", "AccY", "AccZ", "T AD", "RH AD"};
    std::string name = kind == 6 && status.settings.w0_bit5 != 0 ? "AccMax" : names[kind];
    if (count > 1) name += std::to_string(ordinal);
    return name;
}

template <typename Status>
Tq205ReadoutStatus readout_status_of(const Status &s) {
    Tq205ReadoutStatus r;
    r.serial = s.head.identity;
    std::memcpy(r.kinds.data(), s.head.channel_type, TQ205_CHANNELS);
    r.memory_empty = s.head.memory_empty;
    r.mission_active = s.head.a23_bit2;
    r.valid = s.head.valid;
    r.settings = s.settings;
    r.memory = s.memory;
    return r;
}

template <typename Status>
Tq205ReadoutStatus status_of(const void *status) {
    return Tq205ReadoutStatusOf(*static_cast<const Status *>(status));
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

int read_log_records(CDeviceGeneric &device, const Tq205Model &model, CLogData &log, bool emergency,
                     bool show_failure) {
    tq205_log_request_t input{static_cast<uint8_t>(emergency ? 1 : 0)};
    LogAnswer answer;
    DeviceRequest request{5,       sizeof input,      &input, sizeof answer.log, &answer.log, model.log_request,
                          model.log_records, nullptr, nullptr};
    if (emergency) {
        // Shows its own failures; a cancel shows nothing.
        CDialogConnectionProgressLogRead dialog(nullptr);
        if (!dialog.RunRequest(&device, &request, 1099, true)) return 1;
    } else if (!device.Execute(&request)) {
        if (show_failure) ShowClientError();
        return 1;
    }
    Tq205ReadoutStatus status;
    if (!Tq205CopyStatus(device, model, &status)) return 1;
    Tq205WriteSamples(log, model, status, answer.log);
    Tq205WriteLogHeader(log, model, status, site_name(device), device.GetName());
    return 0;
}

// Runs a command's work on a log: false after a failure, which is shown.
template <typename Work>
bool guarded(Work &&work) {
    bool done = false;
    return GuardLogData([&] { done = work(); }) && done;
}

}  // namespace

const Tq205Model kTq205Model = {
    "QELTRO TQ205", "TQ-205_%lu", 1986, 10,
    marshal_as<tq205_log_request_t, marshal_tq205_log_request>,
    marshal_as<tq205_log_t, marshal_tq205_log_records>,
    status_of<tq205_status_t>,
};

const Tq205Model kTq226Model = {
    "QELTRO TQ226", "TQ-226_%lu", 1934, 8,
    marshal_as<tq205_log_request_t, marshal_tq226_log_request>,
    marshal_as<tq205_log_t, marshal_tq226_log_records>,
    status_of<tq226_status_t>,
};

Tq205ReadoutStatus Tq205ReadoutStatusOf(const tq205_status_t &status) { return readout_status_of(status); }
Tq205ReadoutStatus Tq205ReadoutStatusOf(const tq226_status_t &status) { return readout_status_of(status); }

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
            const int32_t v = raw == k_no_value ? -1 : decode_light_level(raw);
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
    return kind == k_light ? decode_light_level(static_cast<uint16_t>(setting)) : setting;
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

void Tq205WriteSamples(CLogData &log, const Tq205Model &model, const Tq205ReadoutStatus &status,
                       const tq205_log_t &answer) {
    const std::string low_event = " - " + text_cp1250(85);
    const std::string high_event = " - " + text_cp1250(86);
    const std::string gap_event = " - " + text_cp1250(84);
    std::vector<std::unique_ptr<ReadoutChannel>> channels(TQ205_CHANNELS);
    std::vector<uint8_t> kinds(TQ205_CHANNELS);
    for (size_t c = 0; c < TQ205_CHANNELS; ++c) {
        const uint8_t kind = status.kinds[c];
        const char *descriptor = Tq205ChannelDescriptor(model, kind);
        if (descriptor == nullptr) continue;
        kinds[c] = kind;
        ReadoutChannelSpec spec;
        spec.series = short_channel_name(model, status, static_cast<int>(c));
        spec.descriptor = descriptor;
        spec.thresholds.low_enabled = status.settings.w2_low_bits[c] != 0;
        spec.thresholds.low = Tq205ThresholdOf(kind, static_cast<int16_t>(status.settings.channel_w14[c]));
        spec.thresholds.high_enabled = status.settings.w2_high_bits[c] != 0;
        spec.thresholds.high = Tq205ThresholdOf(kind, static_cast<int16_t>(status.settings.channel_w16[c]));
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
        for (size_t c = 0; c < TQ205_CHANNELS; ++c) {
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

void Tq205WriteLogHeader(CLogData &log, const Tq205Model &model, const Tq205ReadoutStatus &status,
                         const std::string &site_name, const std::string &device_name) {
    const std::array<uint8_t, k_settings_size> settings = settings_bytes(status.settings);
    const auto *description = reinterpret_cast<const char *>(settings.data() + k_description);
    log.WriteText("domain", "%s - %s", site_name.c_str(), device_name.c_str());
    log.WriteText("type", "%s", model.type);
    log.WriteText("sn", "%u", unsigned{status.serial});
    log.WriteText("description", "%.*s", static_cast<int>(strnlen(description, k_settings_size - k_description)),
                  description);
    const auto first = static_cast<int32_t>(status.memory.first_time);
    if (first > 0) {
        log.WriteText("time_start", "%lu", static_cast<unsigned long>(status.memory.first_time));
        log.WriteText("time_stop", "%lu", static_cast<unsigned long>(status.memory.last_time));
    }
    log.WriteText("sample_rate", "%u min", unsigned{status.settings.interval_min});
}

std::string Tq205DefaultFileName(const Tq205Model &model, uint16_t serial, int64_t first_time) {
    return SafeFileName(printf_text("%s_%u_%s.qdm", model.type, unsigned{serial}, qdm_format_time(first_time).c_str()));
}

int Tq205MemoryStateOf(const Tq205ReadoutStatus &status) {
    const bool active = status.mission_active != 0;
    const bool empty = status.memory_empty != 0;
    const bool interval = status.settings.interval_min != 0;
    const bool by_key = status.settings.w0_bit1 != 0;
    if (active) return empty ? 5 : 3;
    if (!interval) return 1;
    if (!empty) return 2;
    return by_key ? 4 : 1;
}

bool Tq205CopyStatus(CDeviceGeneric &device, const Tq205Model &model, Tq205ReadoutStatus *out) {
    qvxc_device_t *context = device.GetContext();
    if (context == nullptr || context->status == nullptr || !device.Lock()) return false;
    *out = model.status_of(context->status);
    return device.Unlock();
}

int Tq205ReadLogRecords(CDeviceGeneric &device, const Tq205Model &model, CLogData &log, bool emergency) {
    return read_log_records(device, model, log, emergency, true);
}

bool Tq205ReadLogToDocument(CDeviceGeneric &device, const Tq205Model &model, bool emergency,
                            LogDataOpener *opener) {
    CApp *app = GetApp();
    if (emergency) {
        if (opener != nullptr)
            opener->CloseDocuments();
        else if (app != nullptr)
            app->CloseLogDataDocuments();
    }
    if (!device.CheckCommunication()) return false;
    Tq205ReadoutStatus status;
    if (!Tq205CopyStatus(device, model, &status)) return false;
    if (!emergency) {
        const int state = Tq205MemoryStateOf(status);
        if (state != 2 && state != 3) {
            MessageBox(LoadString(5296), wxOK | wxICON_ERROR);
            return false;
        }
    }
    // The log reaches the data set only once it is whole, so a failure
    // leaves the data set as it was.
    auto log = std::make_unique<CLogDataNoFile>();
    const bool read = guarded([&] {
        log->OpenNoFile();
        ToCp1250(wxString::Format(LoadString(model.log_name_id), unsigned{status.serial}), log->m_name, nullptr);
        log->m_captionsFromProducer = true;
        return Tq205ReadLogRecords(device, model, *log, emergency) == 0;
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

bool Tq205SaveLog(CDeviceGeneric &device, const Tq205Model &model) {
    if (!device.CheckCommunication()) return false;
    Tq205ReadoutStatus status;
    if (!Tq205CopyStatus(device, model, &status)) return false;
    const int state = Tq205MemoryStateOf(status);
    if (state != 2 && state != 3) {
        MessageBox(LoadString(5296), wxOK | wxICON_ERROR);
        return false;
    }
    ClientConfig &config = GetClientConfig();
    FileRequest request;
    request.name = wxString(Tq205DefaultFileName(model, status.serial, static_cast<int32_t>(status.memory.first_time)));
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
        Tq205WriteLogHeader(file, model, status, site_name(device), device.GetName());
        if (Tq205ReadLogRecords(device, model, file, false) != 0) {
            // Shown already; the half-made file is dropped.
            request_failed = true;
            throw CLogDataException(ERR_OPERATION_ABORTED, path);
        }
    }, &failure);
    if (result == SaveResult::kFailed && !request_failed) ShowLogDataMessage(failure);
    return result == SaveResult::kSaved;
}

void Tq205OpenEmbeddedLog(Tq205EmbeddedLog &embedded, const Tq205Model &model, uint16_t serial) {
    embedded.log.Close();
    embedded.log.OpenNoFile();
    embedded.log.m_name = printf_text(model.embedded_name, static_cast<unsigned long>(serial));
    embedded.log.m_captionsFromProducer = false;
}

void Tq205UpdateEmbeddedLog(CDeviceGeneric &device, const Tq205Model &model, Tq205EmbeddedLog &embedded,
                            const Tq205ReadoutStatus &status) {
    const int64_t last = static_cast<int32_t>(status.memory.last_time);
    const bool stale = status.memory.valid == 0 && embedded.log.m_open && qdb_dir_count(&embedded.log) > 1;
    try {
        if (embedded.last_sample != last || stale) Tq205OpenEmbeddedLog(embedded, model, status.serial);
        if (status.memory.valid != 0 && static_cast<int32_t>(status.memory.first_time) > 0 &&
            embedded.last_sample != last) {
            // A refresh shows nothing: the log simply stays empty.
            if (read_log_records(device, model, embedded.log, false, false) == 0)
                embedded.log.ReadHeader(CurrentLogDataOptions());
        }
    } catch (const std::exception &) {
        // A half-built log would mislead the pages: start it afresh, empty.
        try {
            Tq205OpenEmbeddedLog(embedded, model, status.serial);
        } catch (const std::exception &) {
        }
    }
    embedded.last_sample = last;
}
