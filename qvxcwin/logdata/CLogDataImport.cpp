// Merging a file or a read-out into the application's data set.
//
// The source is read whole first (every block checked, every name, every
// descriptor against its records' size and every histogram header
// checked), so a damaged source changes nothing and gives 13; record
// series are read again, a chunk at a time, as they are merged, the source
// held locked in between. Then the device offset is chosen and the entries
// are merged under their new names; the source's own directory is never
// renamed.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "common/err.h"
#include "qvxcwin/logdata/CLogData.h"

namespace {

uint32_t get32(const uint8_t *p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

int64_t time_at(const uint8_t *element) { return qdm_time(get32(element)); }

int64_t alarm_end(const qdm_alarm_t &a) { return qdm_time(a.start) + a.duration; }

// The keys that tell one device from another.
const char *const kIdentity[] = {"domain", "name", "type", "sn"};

// Record series pass through a buffer of this many bytes.
constexpr uint32_t kChunkBytes = 0x10000;
// Of a source whose blocks are costly to read again (enciphered, or checked
// by a digest), the records are kept from the check to the merge up to
// this many bytes; the rest are read again.
constexpr uint64_t kKeepBytes = 128 << 20;

// One entry of the source.
struct SourceEntry {
    const qdb_entry_t *entry;
    uint32_t type;
    int device;
    std::string base;
    std::string text;                // type 1
    std::vector<qdm_alarm_t> alarms; // types 3 and 5
    int64_t first = -1;              // type 2: the first record's time
    int64_t last = -1;               // type 2: the last record's time
    std::unique_ptr<uint8_t[]> kept; // type 2: the records, when kept
    CLogDataHistogram histogram;     // type 4
};

// What the clash test needs of one entry of either side.
struct Extent {
    bool empty = true;
    int64_t first = 0;  // first record time, or earliest episode start
    int64_t last = 0;   // last record time, or greatest episode end
    uint32_t start = 0; // histogram start and stop
    uint32_t stop = 0;
};

using Identity = std::map<int, std::map<std::string, std::string>>;

class Merge {
public:
    Merge(CLogData &set, CLogData &source) : set_(set), source_(source) {}

    // Reads every entry of the source; throws on the first failure.
    void Load() {
        qdb_entry_t *cursor = source_.GetFirstEntry();
        while (qdb_entry_t *e = source_.GetNextEntry(&cursor)) {
            if (e->type < QDM_TEXT || e->type > QDM_SOFT_ALARMS) continue;
            // Counts below size everything read from the source.
            if (e->type != QDM_TEXT && !qdb_entry_elements_fit(e)) source_.Check(ERR_INVALID_DATA);
            SourceEntry s{e, e->type, 1, {}, {}, {}, -1, -1, {}, {}};
            std::string_view base;
            SplitDeviceName(e->name, &s.device, &base);
            s.base = base;
            // No producer writes a name that fills the whole field or has
            // nothing after its device number.
            if (base.empty() || std::strlen(e->name) > QDM_NAME_MAX) source_.Check(ERR_INVALID_DATA);
            switch (e->type) {
            case QDM_TEXT: {
                std::string key;
                source_.ReadText(e, &key, &s.text);
                break;
            }
            case QDM_HISTOGRAM:
                LoadHistogram(&s);
                break;
            case QDM_RECORDS:
                CheckRecords(&s);
                break;
            default:
                LoadAlarms(&s);
                break;
            }
            entries_.push_back(std::move(s));
        }
    }

    // The smallest device offset at which no entry of the data set clashes
    // with the source: a device that continues its own data keeps its
    // number, another device gets the next free one.
    int FindOffset() {
        Identity set_identity = IdentityOf(set_, nullptr);
        Identity source_identity = IdentityOf(source_, &entries_);
        std::vector<SetEntry> set_entries = SetEntries();
        std::set<int> set_devices, source_devices;
        for (const auto &[device, texts] : set_identity) set_devices.insert(device);
        for (const SetEntry &d : set_entries) set_devices.insert(d.device);
        for (const SourceEntry &s : entries_) source_devices.insert(s.device);
        const int most = set_devices.empty() ? 1 : std::max(1, *set_devices.rbegin());
        for (int k = 0; k < most; k++) {
            // Another device never takes a device's number, even when no
            // series name is shared: its header texts would replace the
            // other's, and its series would be shown as the other's.
            bool clash = false;
            for (int device : set_devices) {
                if (source_devices.count(device - k) == 0) continue;
                if (!SameDevice(set_identity[device], source_identity[device - k])) {
                    clash = true;
                    break;
                }
            }
            for (const SetEntry &d : set_entries) {
                if (clash) break;
                const SourceEntry *s = FirstSource(d.base, d.device - k);
                if (s != nullptr && s->type == d.entry->type) clash = !Continues(*s, d);
            }
            if (!clash) return k;
        }
        return most;
    }

    void Apply(int k) {
        // Every new name is checked before anything is written.
        std::vector<std::string> names;
        for (const SourceEntry &s : entries_) {
            int n = s.device + k;
            names.push_back(n < 2 ? s.base : std::to_string(n) + "/" + s.base);
            if (names.back().empty() || names.back().size() > QDM_NAME_MAX) set_.Check(ERR_INVALID_PARAMETER);
        }
        for (size_t i = 0; i < entries_.size(); i++) {
            const SourceEntry &s = entries_[i];
            const char *name = names[i].c_str();
            switch (s.type) {
            case QDM_TEXT: {
                qdb_entry_t *had = set_.FindEntry(QDM_TEXT, name);
                if (names[i].size() >= 10 && names[i].compare(names[i].size() - 10, 10, "time_start") == 0 &&
                    had != nullptr) {
                    break;  // the earlier start stays
                }
                std::string key, old;
                if (had != nullptr) set_.ReadText(had, &key, &old);
                if (had != nullptr && old == s.text) break;
                // Nor does an earlier stop replace a later one (a range
                // saved from the data set, opened again).
                if (had != nullptr && names[i].size() >= 9 &&
                    names[i].compare(names[i].size() - 9, 9, "time_stop") == 0 && EarlierTime(s.text, old)) {
                    break;
                }
                set_.Check(qdm_text_write(&set_, name, s.text.c_str()));
                changes_++;
                break;
            }
            case QDM_RECORDS:
                MergeRecords(s, name);
                break;
            case QDM_ALARMS:
            case QDM_SOFT_ALARMS:
                MergeAlarms(s, name);
                break;
            case QDM_HISTOGRAM:
                if (SameHistogram(name, s.histogram)) break;
                set_.WriteHistogram(name, s.histogram);
                changes_++;
                break;
            }
        }
    }

    // Whether the data set got anything it did not hold already.
    bool Changed() const { return changes_ > 0; }

private:
    struct SetEntry {
        qdb_entry_t *entry;
        int device;
        std::string base;
    };

    // Reads a record series through once: every block checked, the last
    // record's time noted. Each record is the time and a value of the
    // descriptor's width (numbers up to 4 bytes, texts of the width their
    // letter names); any other element size is damage.
    void CheckRecords(SourceEntry *s) {
        const qdb_entry_t *e = s->entry;
        qdm_descriptor_t d;
        source_.Check(qdm_descriptor_parse(&d, e->text));
        const int width = qdm_value_size(d.type);
        const bool text = d.type[0] == 't';
        if (width < 1 || (width > 4 && !text) || e->elem_size != static_cast<uint32_t>(width) + 4) {
            source_.Check(ERR_INVALID_DATA);
        }
        const bool costly = source_.prefix.cipher_kind != 0 || source_.prefix.check_kind >= 4;
        const uint32_t size = e->count * e->elem_size;
        if (costly && size > 0 && kept_bytes_ + size <= kKeepBytes) {
            s->kept.reset(new (std::nothrow) uint8_t[size]);
            if (s->kept) {
                source_.Check(qdb_read(&source_, e, 0, size, s->kept.get()));
                kept_bytes_ += size;
                s->first = time_at(s->kept.get());
                s->last = time_at(s->kept.get() + size - e->elem_size);
                return;
            }
        }
        ForEachChunk(*s, [&](const uint8_t *raw, uint32_t n) {
            if (s->first < 0) s->first = time_at(raw);
            s->last = time_at(raw + (n - 1) * e->elem_size);
        });
    }

    // Hands the stored records of a source entry to fn(raw, count), a chunk
    // at a time.
    template <class Fn>
    void ForEachChunk(const SourceEntry &s, Fn fn) {
        const qdb_entry_t *e = s.entry;
        const uint32_t per = kChunkBytes / e->elem_size;
        if (s.kept) {
            for (uint32_t at = 0; at < e->count; at += per) fn(s.kept.get() + at * e->elem_size, std::min(per, e->count - at));
            return;
        }
        chunk_.resize(kChunkBytes);
        for (uint32_t at = 0; at < e->count;) {
            uint32_t n = std::min(per, e->count - at);
            source_.Check(qdb_read(&source_, e, at * e->elem_size, n * e->elem_size, chunk_.data()));
            fn(chunk_.data(), n);
            at += n;
        }
    }

    // The header must be one the data set can hold again: a value letter
    // and fields that fit the entry's text.
    void LoadHistogram(SourceEntry *s) {
        source_.ReadHistogram(s->entry, &s->histogram);
        std::string text;
        if (qdm_histogram_header_format(&text, nullptr, &s->histogram.m_header) != 0) source_.Check(ERR_INVALID_DATA);
    }

    void LoadAlarms(SourceEntry *s) {
        const qdb_entry_t *e = s->entry;
        if (e->elem_size != QDM_ALARM_SIZE) source_.Check(ERR_INVALID_DATA);
        s->alarms.resize(e->count);
        for (uint32_t i = 0; i < e->count; i++) source_.ReadElement(e, i, &s->alarms[i]);
    }

    std::vector<SetEntry> SetEntries() {
        std::vector<SetEntry> out;
        qdb_entry_t *cursor = set_.GetFirstEntry();
        while (qdb_entry_t *e = set_.GetNextEntry(&cursor)) {
            if (e->type == QDM_TEXT) continue;
            int device = 1;
            std::string_view base;
            SplitDeviceName(e->name, &device, &base);
            out.push_back({e, device, std::string(base)});
        }
        return out;
    }

    // The identity texts per device; a missing key reads as empty.
    Identity IdentityOf(CLogData &log, const std::vector<SourceEntry> *loaded) {
        Identity out;
        auto note = [&](int device, std::string_view base, const std::string &text) {
            for (const char *key : kIdentity) {
                if (base == key) out[device][key] = text;
            }
        };
        if (loaded != nullptr) {
            for (const SourceEntry &s : *loaded) {
                if (s.type == QDM_TEXT) note(s.device, s.base, s.text);
            }
            return out;
        }
        qdb_entry_t *cursor = log.GetFirstEntry();
        while (qdb_entry_t *e = log.GetNextEntry(&cursor)) {
            if (e->type != QDM_TEXT) continue;
            int device = 1;
            std::string_view base;
            SplitDeviceName(e->name, &device, &base);
            if (std::find(std::begin(kIdentity), std::end(kIdentity), base) == std::end(kIdentity)) continue;
            std::string key, text;
            log.ReadText(e, &key, &text);
            note(device, base, text);
        }
        return out;
    }

    static bool SameDevice(std::map<std::string, std::string> &a, std::map<std::string, std::string> &b) {
        for (const char *key : kIdentity) {
            if (a[key] != b[key]) return false;
        }
        return true;
    }

    const SourceEntry *FirstSource(const std::string &base, int device) const {
        for (const SourceEntry &s : entries_) {
            if (s.type != QDM_TEXT && s.device == device && s.base == base) return &s;
        }
        return nullptr;
    }

    Extent SourceExtent(const SourceEntry &s) const {
        Extent x;
        if (s.type == QDM_RECORDS && s.entry->count > 0) {
            x.empty = false;
            x.first = s.first;
            x.last = s.last;
        } else if (s.type == QDM_ALARMS || s.type == QDM_SOFT_ALARMS) {
            for (const qdm_alarm_t &a : s.alarms) {
                x.first = x.empty ? qdm_time(a.start) : std::min(x.first, qdm_time(a.start));
                x.last = std::max(x.last, alarm_end(a));
                x.empty = false;
            }
        } else if (s.type == QDM_HISTOGRAM) {
            x.start = s.histogram.m_header.start;
            x.stop = s.histogram.m_header.stop;
        }
        return x;
    }

    Extent SetExtent(const qdb_entry_t *e) {
        Extent x;
        if (e->type == QDM_RECORDS) {
            int64_t first = -1, last = -1;
            set_.Check(qdm_first_time(&set_, e, &first));
            set_.Check(qdm_last_time(&set_, e, &last));
            x.empty = e->count == 0;
            x.first = first;
            x.last = last;
        } else if (e->type == QDM_ALARMS || e->type == QDM_SOFT_ALARMS) {
            for (const qdm_alarm_t &a : SetAlarms(e)) {
                x.first = x.empty ? qdm_time(a.start) : std::min(x.first, qdm_time(a.start));
                x.last = std::max(x.last, alarm_end(a));
                x.empty = false;
            }
        } else if (e->type == QDM_HISTOGRAM) {
            qdm_histogram_header_t h;
            set_.ReadHistogramHeader(e, &h);
            x.start = h.start;
            x.stop = h.stop;
        }
        return x;
    }

    // Whether the source's entry continues the data set's one, or lies
    // within what the data set holds of it already (a range saved from it
    // and opened again).
    bool Continues(const SourceEntry &s, const SetEntry &d) {
        Extent a = SourceExtent(s);
        Extent b = SetExtent(d.entry);
        switch (s.type) {
        case QDM_RECORDS:
        case QDM_ALARMS:
        case QDM_SOFT_ALARMS:
            return !a.empty && !b.empty && (a.last >= b.last || a.first >= b.first);
        case QDM_HISTOGRAM:
            return a.start == b.start && a.stop >= b.stop;
        default:
            return true;
        }
    }

    // Whether a decimal time text is earlier than another one.
    static bool EarlierTime(const std::string &a, const std::string &b) {
        char *end_a = nullptr, *end_b = nullptr;
        const long long x = std::strtoll(a.c_str(), &end_a, 10), y = std::strtoll(b.c_str(), &end_b, 10);
        return !a.empty() && !b.empty() && *end_a == 0 && *end_b == 0 && x < y;
    }

    // Whether the data set holds this histogram under the name already.
    bool SameHistogram(const char *name, const CLogDataHistogram &h) {
        const qdb_entry_t *e = set_.FindEntry(QDM_HISTOGRAM, name);
        if (e == nullptr) return false;
        CLogDataHistogram have;
        set_.ReadHistogram(e, &have);
        if (have.m_bins.size() != h.m_bins.size()) return false;
        for (size_t i = 0; i < h.m_bins.size(); i++) {
            const qdm_bin_t &a = have.m_bins[i], &b = h.m_bins[i];
            if (a.lower != b.lower || a.width != b.width || a.amount != b.amount) return false;
        }
        std::string a, b;
        int width = 0;
        return qdm_histogram_header_format(&a, &width, &have.m_header) == 0 &&
               qdm_histogram_header_format(&b, &width, &h.m_header) == 0 && a == b;
    }

    std::vector<qdm_alarm_t> SetAlarms(const qdb_entry_t *e) {
        std::vector<qdm_alarm_t> out(e->count);
        for (uint32_t i = 0; i < e->count; i++) set_.ReadElement(e, i, &out[i]);
        return out;
    }

    // Without an entry in the data set: the whole entry (times from 0 on);
    // with one: the records after its last one, in its own width.
    void MergeRecords(const SourceEntry &s, const char *name) {
        const qdb_entry_t *src = s.entry;
        qdb_entry_t *d = set_.FindEntry(QDM_RECORDS, name);
        if (d == nullptr) {
            set_.Check(qdb_entry_open(&set_, &d, QDM_RECORDS, name, src->text, src->user, src->elem_size));
            changes_++;
        }
        const uint32_t had = d->count;
        struct Count {
            Merge &merge;
            const qdb_entry_t *entry;
            uint32_t had;
            ~Count() { merge.changes_ += entry->count - had; }
        } count{*this, d, had};
        // After the last record; an empty entry takes times from 0 on, like a
        // copy from 0 to the largest time.
        int64_t after = -1;
        if (d->count > 0) set_.Check(qdm_last_time(&set_, d, &after));
        const uint32_t size = src->elem_size;
        if (d->elem_size == size) {
            // Same layout: the kept records go over as they are stored, a run
            // of consecutive ones per write.
            ForEachChunk(s, [&](const uint8_t *raw, uint32_t n) {
                uint32_t run = 0;
                for (uint32_t i = 0; i <= n; i++) {
                    if (i < n && time_at(raw + i * size) > after) continue;
                    if (i > run) set_.Check(qdb_write(&set_, d, d->size, (i - run) * size, raw + run * size));
                    run = i + 1;
                }
            });
            return;
        }
        if (size > 8 || d->elem_size > 8) set_.Check(ERR_INVALID_PARAMETER);
        std::vector<qdm_cell_t> cells;
        ForEachChunk(s, [&](const uint8_t *raw, uint32_t n) {
            cells.clear();
            for (uint32_t i = 0; i < n; i++) {
                const uint8_t *p = raw + i * size;
                qdm_cell_t c{get32(p), 0};
                for (uint32_t b = 4; b < size; b++) c.value |= uint32_t{p[b]} << (8 * (b - 4));
                if (qdm_time(c.time) > after) cells.push_back(c);
            }
            set_.Check(qdm_record_append_cells(&set_, d, cells.data(), cells.size()));
        });
    }

    // Episodes: a running one (same start and text, now longer) is updated
    // in place; one that ends later than every episode seen is appended.
    void MergeAlarms(const SourceEntry &s, const char *name) {
        qdb_entry_t *d = set_.FindEntry(s.type, name);
        if (d == nullptr) {
            set_.Check(qdb_entry_open(&set_, &d, s.type, name, s.entry->text, s.entry->user, QDM_ALARM_SIZE));
            changes_++;
            for (const qdm_alarm_t &a : s.alarms) {
                if (qdm_time(a.start) >= 0) set_.WriteElement(d, d->count, a);
            }
            return;
        }
        std::vector<qdm_alarm_t> have = SetAlarms(d);
        int64_t most = 0;
        for (const qdm_alarm_t &e : s.alarms) {
            size_t match = have.size();
            for (size_t j = 0; j < have.size(); j++) {
                most = std::max(most, alarm_end(have[j]));
                if (have[j].start == e.start && std::memcmp(have[j].text, e.text, QDM_ALARM_TEXT_SIZE) == 0) {
                    match = j;
                    break;
                }
            }
            if (alarm_end(e) <= most) continue;
            set_.WriteElement(d, static_cast<uint32_t>(match), e);
            changes_++;
            if (match == have.size()) {
                have.push_back(e);
            } else {
                have[match] = e;
            }
        }
    }

    CLogData &set_;
    CLogData &source_;
    std::vector<SourceEntry> entries_;
    std::vector<uint8_t> chunk_;
    uint64_t kept_bytes_ = 0;
    uint64_t changes_ = 0;
};

}  // namespace

std::optional<LogDataMessage> CLogData::ImportIntoGlobal(std::unique_ptr<CLogData> &global, const char *argument,
                                                         LogDataPrompt *prompt, const LogDataOptions &options,
                                                         bool *added) {
    if (added != nullptr) *added = false;
    std::unique_ptr<CLogData> owned;
    try {
        if (!global) global = CreateGlobal(options);
        if (argument == nullptr) global->Check(ERR_INVALID_PARAMETER);
        CLogData *source = CLogDataNoFile::FromArgument(argument);
        if (source == nullptr) {
            owned = std::make_unique<CLogData>();
            owned->Open(argument, QDB_OPEN_READ, nullptr, prompt);
            source = owned.get();
        }
        {
            // Nobody changes the source between its check and its merge.
            CLogDataLock lock(source);
            Merge merge(*global, *source);
            merge.Load();
            merge.Apply(merge.FindOffset());
            if (added != nullptr) *added = merge.Changed();
        }
        source->Close();
    } catch (const CLogDataException &e) {
        return e.GetMessage();
    } catch (const std::bad_alloc &) {
        return CLogDataException(ERR_NOT_ENOUGH_MEMORY, owned ? owned->m_name : std::string()).GetMessage();
    }
    return std::nullopt;
}
