/*
 * Turns the fields of an open log into the texts of an information display, and reads its record
 * series through to count records that are out of order or beyond their limits. The name tables
 * serve a new file's choices, numbered from 0, and the stored kinds, which lie one higher because
 * 0 means none. The texts come from fields already in memory, while the counting reads from the
 * log.
 */
#include "qvxcwin/logdata/LogDataFileInfo.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <iterator>

#include "qvxcwin/logdata/CLogData.h"

namespace {

// A name's position plus one is the kind stored in a file, so reordering would mislabel existing
// files.
const char *const kChecks[kCheckChoices] = {"MODULO 8BIT", "CRC16", "CRC32", "MD2", "MD4",
                                            "MD5",         "SHA1",  "RIPEMD", "MDC2"};
const char *const kCiphers[kCipherChoices] = {"DES", "BLOWFISH", "RC4"};
const char *const kCipherKinds[kCipherChoices] = {"DES (56 BIT)", "BLOWFISH (128 BIT)", "RC4 (128 BIT)"};

template <size_t N>
const char *pick(const char *const (&names)[N], int index) {
    return index >= 0 && index < static_cast<int>(N) ? names[index] : nullptr;
}

const char *kind_name(const char *name, uint32_t kind) {
    if (kind == 0) return "-";
    return name != nullptr ? name : "?";
}

// Time stamps of the file header are unsigned.
std::string time_text(uint32_t time, const LogDataOptions &options) { return options.DateTime(time); }

}  // namespace

const char *CheckChoiceName(int index) { return pick(kChecks, index); }

const char *CipherChoiceName(int index) { return pick(kCiphers, index); }

const char *CheckKindName(uint32_t kind) {
    // The bound is tested on the unsigned kind, so a huge stored value never reaches the cast.
    // Kind 7 gives index 6, "SHA1"; kind 0 gives -1 and so NULL, which kind_name turns into "-".
    return kind_name(kind <= kCheckChoices ? pick(kChecks, static_cast<int>(kind) - 1) : nullptr, kind);
}

const char *CipherKindName(uint32_t kind) {
    return kind_name(kind <= kCipherChoices ? pick(kCipherKinds, static_cast<int>(kind) - 1) : nullptr, kind);
}

LogDataAnomalies CountLogDataAnomalies(CLogData &log) {
    LogDataAnomalies found;
    qdb_entry_t *cursor = log.GetFirstEntry();
    while (qdb_entry_t *e = log.GetNextEntry(&cursor)) {
        if (e->type != QDM_RECORDS || e->count == 0) continue;
        qdm_descriptor_t d;
        log.Check(qdm_descriptor_parse(&d, e->text));
        int64_t low = 0, high = 0;
        // A limit takes part only when its flag bit is set and its raw value converts to an
        // integer.
        const bool has_low = (d.flags & 1) != 0 && qdm_value_to_int(d.minimum, d.type, &low);
        const bool has_high = (d.flags & 2) != 0 && qdm_value_to_int(d.maximum, d.type, &high);
        // Starts below every time, so a series' first record is never out of order.
        int64_t latest = INT64_MIN;
        log.ReadRecordChunks(e, [&](const qdm_cell_t *cells, size_t n) {
            for (size_t i = 0; i < n; i++) {
                const int64_t t = qdm_time(cells[i].time);
                // Compared with the latest time so far, not with the neighbour: times 10, 50, 20,
                // 30 count two. Invalid values count here too, as their check comes later.
                if (t < latest) found.out_of_order++;
                latest = std::max(latest, t);
                int64_t v = 0;
                if (!qdm_value_is_valid(cells[i].value, &d) || !qdm_value_to_int(cells[i].value, d.type, &v)) continue;
                if ((has_low && v < low) || (has_high && v > high)) found.out_of_range++;
            }
        });
    }
    return found;
}

std::string FileSizeText(uint64_t size) {
    char text[64];
    // The remainder is below 1024, so the tenths stay one digit: 2047 bytes give "1.9 kB".
    std::snprintf(text, sizeof text, "%" PRIu64 ".%" PRIu64 " kB", size / 1024, (size % 1024) * 10 / 1024);
    return text;
}

LogDataFileInfo ReadLogDataFileInfo(const CLogData &log, const LogDataOptions &options) {
    LogDataFileInfo info;
    info.name = log.m_name;
    info.size = FileSizeText(log.end);
    char text[64];
    std::snprintf(text, sizeof text, "%c%c%c%c.%u", log.prefix.magic[0], log.prefix.magic[1], log.prefix.magic[2],
                  log.prefix.magic[3], log.prefix.version);
    info.type = text;
    info.created = time_text(log.header.created, options);
    info.modified = time_text(log.header.modified, options);
    info.check = CheckKindName(log.prefix.check_kind);
    info.cipher = CipherKindName(log.prefix.cipher_kind);
    std::snprintf(text, sizeof text, "%u B", log.header.block_size);
    info.block = text;
    info.free = "0 B";
    return info;
}
