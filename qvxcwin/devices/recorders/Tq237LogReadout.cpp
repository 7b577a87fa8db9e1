/*
 * Turns the answer to request 5 into log entries. Tq237Readout hands out the request with its own
 * list as the target; once that is filled, WriteRecords converts each element through the model's
 * reader, settles the entry names over the whole vector and then appends the cells. Both models
 * meet in one record form, so the writing itself does not ask which one it has. Names and records
 * are matched by index, so they must come from the same vector.
 */
#include "qvxcwin/devices/recorders/Tq237LogReadout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "common/records/tq423_records.h"
#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

namespace {

constexpr const char *k_group_descriptor = "w1||8|0|4|0000|00ff|ffff|7";

// The kind of a channel's code in a record; null: the channel is not read
// out.
const ChannelKind *record_kind(const Tq237Model &model, const Tq237LogRecord &record, int channel) {
    const uint32_t code = record.codes[static_cast<size_t>(channel)];
    if (code > 24) return nullptr;
    const ChannelKind *kind = model.log_kinds->Find(static_cast<int>(code));
    return kind != nullptr && kind->descriptor != nullptr ? kind : nullptr;
}

// The high-resolution mode has descriptors of its own, with 32-bit cells.
bool alternate(const ChannelKind &kind, const Tq237LogRecord &record) {
    return record.hi && kind.descriptor_alt != nullptr;
}

const char *descriptor_of(const ChannelKind &kind, const Tq237LogRecord &record) {
    return alternate(kind, record) ? kind.descriptor_alt : kind.descriptor;
}

// A new naming starts with the first record and with every record whose
// resolution or attached devices differ from the one before.
bool new_naming(const Tq237LogRecord *previous, const Tq237LogRecord &record) {
    // A TQ-237 record leaves types at zero, so only its resolution can start a new naming; a
    // TQ-423 record has hi fixed, so only its device types can.
    return previous == nullptr || previous->hi != record.hi ||
           !std::equal(std::begin(record.types), std::end(record.types), std::begin(previous->types));
}

}  // namespace

// The channel number doubles as the code, so codes become 0 to 3. Types, serials and channels 4 to
// 23 stay zero from the reset, which makes the unused channels absent.
void Tq237ReadRecord(const void *element, Tq237LogRecord &out) {
    const auto &r = *static_cast<const tq237_log_record_t *>(element);
    out = {};
    out.time = r.time;
    out.group = r.flags;
    out.hi = r.mask[4] != 0;
    for (size_t c = 0; c < 4; c++) {
        out.values[c] = r.value[c];
        out.present[c] = r.mask[c];
        out.codes[c] = static_cast<uint32_t>(c);
    }
}

void Tq423ReadRecord(const void *element, Tq237LogRecord &out) {
    const auto &r = *static_cast<const tq423_log_record_t *>(element);
    out = {};
    out.time = r.time;
    out.group = r.flags;
    // A name met with two descriptors takes its HI variant.
    out.hi = true;
    for (size_t in = 0; in < TQ423_INPUTS; in++) {
        out.types[in] = r.input_type[in];
        out.serials[in] = r.words[in];
        for (size_t j = 0; j < TQ423_CHANNELS; j++) {
            // Inputs and their channels are flattened into one index: with 8 channels per input,
            // input 2 and channel 3 give 2 * 8 + 3 = 19. Tq237LogChannelName splits it again with
            // k_tq423_input_channels, so both constants have to agree.
            const size_t c = in * TQ423_CHANNELS + j;
            out.values[c] = r.value[in][j];
            out.present[c] = r.present[in][j];
            out.codes[c] = r.quantity[in][j];
        }
    }
}

std::vector<Tq237LogRecord> Tq237LogRecords(const Tq237Model &model, const list_t &answer) {
    std::vector<Tq237LogRecord> records;
    records.reserve(list_count(&answer));
    list_node_t *cursor = list_begin(&answer);
    while (const void *element = list_next_data(&answer, &cursor)) model.log_record(element, records.emplace_back());
    return records;
}

std::string Tq237LogChannelName(const Tq237Model &model, const Tq237LogRecord &record, int channel,
                                bool with_devices, bool hi) {
    if (model.inputs == 0) {
        const ChannelKind *kind = model.log_kinds->Find(channel);
        if (kind == nullptr) return "?";
        return hi && kind->short_alt != nullptr ? kind->short_alt : kind->short_name;
    }
    const int input = channel / k_tq423_input_channels;
    const uint32_t type = record.types[input], code = record.codes[static_cast<size_t>(channel)];
    const int j = channel % k_tq423_input_channels;
    if (!with_devices) return Cp1250Bytes(Tq423ChannelName(type, code, input, j, true, false, true, hi));
    return Cp1250Bytes(wxString::Format("%s %s", Tq423InputCaption(record.types, record.serials, input, true, true),
                                   Tq423ChannelName(type, code, input, j, false, false, false, hi)));
}

// Names are settled in two passes because a clash may show only in a later record, when earlier
// ones would already have been named. Take a TQ-237 log that switches to high resolution: if the
// T1 kind has an alternate descriptor, plain T1 turns up with both, so the second pass keeps it
// for the normal records and asks for the alternate name for the high-resolution ones.
Tq237LogNames Tq237NameRecords(const Tq237Model &model, const std::vector<Tq237LogRecord> &records,
                               bool with_devices) {
    Tq237LogNames result;
    result.group = Cp1250Bytes(LoadString(kTq237GroupName));
    // First pass: a plain name met with two descriptors is a conflict.
    std::map<std::string, std::string> descriptors;
    std::set<std::string> conflicts;
    const Tq237LogRecord *previous = nullptr;
    for (const Tq237LogRecord &record : records) {
        if (new_naming(previous, record)) {
            for (int ch = 0; ch < model.channels; ch++) {
                const ChannelKind *kind = record_kind(model, record, ch);
                if (record.present[static_cast<size_t>(ch)] == 0 || kind == nullptr) continue;
                const std::string name = Tq237LogChannelName(model, record, ch, with_devices, false);
                // emplace leaves an existing entry alone, so each name is held against the
                // descriptor it was first met with; the compare goes by text, not by pointer.
                const auto [it, added] = descriptors.emplace(name, descriptor_of(*kind, record));
                if (!added && it->second != descriptor_of(*kind, record)) conflicts.insert(name);
            }
        }
        previous = &record;
    }
    // Second pass: the names each record is written under.
    previous = nullptr;
    // Kept outside the loop, so that records which start no new naming reuse the last set.
    std::array<std::string, 24> names;
    for (const Tq237LogRecord &record : records) {
        if (new_naming(previous, record)) {
            for (int ch = 0; ch < model.channels; ch++) {
                // Channels absent from this record are named too, as a later record may carry them
                // without starting a new naming.
                std::string name = Tq237LogChannelName(model, record, ch, with_devices, false);
                if (conflicts.count(name) != 0) name = Tq237LogChannelName(model, record, ch, with_devices, record.hi);
                names[static_cast<size_t>(ch)] = std::move(name);
            }
        }
        result.names.push_back(names);
        previous = &record;
    }
    return result;
}

void Tq237WriteRecords(CLogData &log, const Tq237Model &model, const std::vector<Tq237LogRecord> &records,
                       const Tq237LogNames &names) {
    qdb_entry_t *group = nullptr;
    std::array<qdb_entry_t *, 24> caches{};
    for (size_t k = 0; k < records.size(); k++) {
        const Tq237LogRecord &record = records[k];
        // The group cell is written even when no channel of the record is, so that entry gets one
        // cell per record.
        log.AppendRecord(&group, names.group.c_str(), k_group_descriptor, qdm_cell_t{record.time, record.group});
        for (int ch = 0; ch < model.channels; ch++) {
            const size_t c = static_cast<size_t>(ch);
            const ChannelKind *kind = record_kind(model, record, ch);
            if (record.present[c] == 0 || kind == nullptr) continue;
            // An alternate descriptor takes the delivered 32 bits unchanged; otherwise
            // KindStoredCell converts the value for the kind. The test has to match the one in
            // descriptor_of, or the cell would not fit the descriptor it is stored under.
            const uint32_t cell =
                alternate(*kind, record) ? static_cast<uint32_t>(record.values[c]) : KindStoredCell(*kind, record.values[c]);
            log.AppendRecord(&caches[c], names.names[k][c].c_str(), descriptor_of(*kind, record),
                             qdm_cell_t{record.time, cell});
        }
    }
}

void Tq237WriteLogHeader(CLogData &log, const Tq237Status &status, const std::string &site_name,
                         const std::string &device_name) {
    const Tq237Model &model = status.Model();
    const auto *session = reinterpret_cast<const char *>(&status.Bytes()[model.session]);
    log.WriteText("domain", "%s - %s", site_name.c_str(), device_name.c_str());
    log.WriteText("type", "%s", model.log_type);
    log.WriteText("sn", "%u", unsigned{status.SerialNumber()});
    // A session field filled to its last byte has no NUL, so strnlen stops at session_size and the
    // precision keeps the format from reading on.
    log.WriteText("session", "%.*s", static_cast<int>(strnlen(session, model.session_size)), session);
}

std::string Tq237DefaultFileName(const Tq237Model &model, uint16_t serial, int64_t now) {
    return ReadoutFileName(model.log_type, serial, now);
}

std::string Tq237EmbeddedName(const Tq237Model &model, uint16_t serial) {
    char name[64];
    snprintf(name, sizeof name, model.embedded_name, static_cast<unsigned long>(serial));
    return name;
}

Tq237Readout::Tq237Readout(const Tq237Status &status, std::string site_name, std::string device_name,
                           bool with_devices)
    : m_status(status), m_site(std::move(site_name)), m_device(std::move(device_name)),
      m_withDevices(with_devices) {
    list_init(&m_answer, 1);
}

Tq237Readout::~Tq237Readout() { list_dispose(&m_answer); }

unsigned Tq237Readout::EmptyMessage() const {
    const int state = m_status.GetMemoryState();
    return state == k_tq237_stopped || state == k_tq237_logging ? 0u : unsigned{kRecorderMemoryEmpty};
}

std::string Tq237Readout::DocumentName() const {
    return Cp1250Bytes(wxString::Format(LoadString(m_status.Model().log_name), unsigned{m_status.SerialNumber()}));
}

std::string Tq237Readout::FileName() const {
    return Tq237DefaultFileName(m_status.Model(), m_status.SerialNumber(), CDeviceModel::ComputerTime());
}

// The answer goes straight into m_answer, so this object must stay alive and in place while the
// request runs. The size passed is that of the list head, not of the records that come in.
DeviceRequest Tq237Readout::Request(bool) {
    // A request that is run again starts from an empty answer.
    list_free_nodes(&m_answer);
    return DeviceRequest{5, 0, nullptr, sizeof m_answer, &m_answer, nullptr, m_status.Model().marshal_log_records,
                         nullptr, nullptr};
}

void Tq237Readout::WriteRecords(CLogData &log) {
    const Tq237Model &model = m_status.Model();
    // All records are converted before the first is written, since naming needs the whole log.
    // With an empty answer nothing is appended, not even a group cell.
    const std::vector<Tq237LogRecord> records = Tq237LogRecords(model, m_answer);
    Tq237WriteRecords(log, model, records, Tq237NameRecords(model, records, m_withDevices));
}

void Tq237Readout::WriteHeader(CLogData &log) { Tq237WriteLogHeader(log, m_status, m_site, m_device); }
