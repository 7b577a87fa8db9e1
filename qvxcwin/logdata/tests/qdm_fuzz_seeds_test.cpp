// The seeds of the ".qdm" fuzz targets, made with the qdb engine and the
// log-data layer, and what they must reach. Small blocks (64 bytes, 44 of
// payload with a SHA-1 check) bring the single-, double- and triple-
// indirect blocks of every entry kind, and of the directory itself, within
// files of about 10 KiB; other seeds have entries whose block pointers lead
// into the blocks of another entry, of another level or of the directory.
//
// The committed seeds are checked here to reach all that. To write them
// again (the engine's clock stands still meanwhile, so the same engine
// writes the same bytes):
//   QVX_WRITE_FUZZ_SEEDS=qvxcwin/logdata/fuzz/corpus build/test/qvxcwin/logdata/logdata_tests
//     --gtest_filter='FuzzSeeds.*'
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/err.h"
#include "common/qdb/qdb_format.h"
#include "common/qdb/qdb_io.h"
#include "common/qdb/tests/qdb_test_util.h"
#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logdata/tests/logdata_test_util.h"

namespace {

constexpr uint32_t kSeedClock = 1700000000;
constexpr uint32_t kSmallBlock = 64;
constexpr uint32_t kSha1 = 7;  // 20-byte check: 44 bytes of payload
constexpr const char *kPassword = "fuzz";
constexpr const char *kWriteFolder = "QVX_WRITE_FUZZ_SEEDS";

// The engine's clock stands still while the seeds are written, so that a
// seed written twice is the same file.
class FixedClock {
public:
    FixedClock() : io_(*qdb_io_system()) {
        io_.now = [](void *) { return kSeedClock; };
        qdb_io_use(&io_);
    }
    ~FixedClock() { qdb_io_use(nullptr); }
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;

private:
    qdb_io_t io_;
};

struct Layout {
    uint32_t block = kSmallBlock;
    uint32_t check = kSha1;
    uint32_t cipher = 0;
};

// A new file of the layout, filled by fill; 0 or the first error.
int WriteLog(const std::string &path, const Layout &layout, const std::function<int(qdb_t *)> &fill) {
    FixedClock clock;
    qdb_params_t params;
    qdb_params_default(&params);
    params.block_size = layout.block;
    params.check_kind = layout.check;
    params.cipher_kind = layout.cipher;
    params.password = layout.cipher != 0 ? kPassword : nullptr;
    qdb_t db;
    qdb_zero(&db);
    int rc = qdb_open(&db, path.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, &params);
    if (rc != 0) return rc;
    rc = fill(&db);
    const int closed = qdb_close(&db);
    return rc != 0 ? rc : closed;
}

int Identity(qdb_t *db, const char *prefix, const char *sn, uint32_t first, uint32_t last) {
    const std::string p = prefix;
    int rc = qdm_text_write(db, (p + "domain").c_str(), "lab - rec");
    if (rc == 0) rc = qdm_text_write(db, (p + "type").c_str(), "QELTRO TQ205");
    if (rc == 0) rc = qdm_text_write(db, (p + "name").c_str(), "rec");
    if (rc == 0) rc = qdm_text_write(db, (p + "sn").c_str(), sn);
    if (rc == 0) rc = qdm_text_printf(db, (p + "time_start").c_str(), "%u", first);
    if (rc == 0) rc = qdm_text_printf(db, (p + "time_stop").c_str(), "%u", last);
    return rc;
}

// n records from t0, step s apart, values walking up and down, every
// 37th one invalid (for a descriptor with a marker).
int Series(qdb_t *db, const char *name, const char *descriptor, uint32_t n, uint32_t t0, uint32_t step,
           uint32_t (*value)(uint32_t i)) {
    qdm_descriptor_t d;
    int rc = qdm_descriptor_parse(&d, descriptor);
    qdb_entry_t *entry = nullptr;
    if (rc == 0) rc = qdm_record_create(db, &entry, name, &d);
    std::vector<qdm_cell_t> cells;
    for (uint32_t i = 0; i < n; i++) cells.push_back({t0 + step * i, i % 37 == 36 ? d.invalid : value(i)});
    if (rc == 0) rc = qdm_record_append_cells(db, entry, cells.data(), cells.size());
    return rc;
}

uint32_t Walk(uint32_t i) { return static_cast<uint16_t>(200 + static_cast<int>(i % 40) - static_cast<int>(i % 7) * 30); }

int Alarms(qdb_t *db, const char *name, uint32_t n, uint32_t t0, bool soft) {
    qdb_entry_t *entry = nullptr;
    int rc = 0;
    for (uint32_t i = 0; i < n && rc == 0; i++) {
        qdm_alarm_t a{t0 + 600 * i, 60 + i % 500, {}};
        std::snprintf(a.text, sizeof a.text, i % 2 == 0 ? "> %u.%u" : "< -%u.%u", 20 + i % 9, i % 10);
        rc = qdm_append_alarm(db, &entry, name, &a, soft);
    }
    return rc;
}

int Histogram(qdb_t *db, const char *name, uint32_t bins, uint32_t t0, uint32_t t1) {
    qdm_histogram_header_t h{};
    std::snprintf(h.type, sizeof h.type, "x3.1");
    std::snprintf(h.unit, sizeof h.unit, "\xb0" "C");
    std::snprintf(h.mask, sizeof h.mask, "888.8");
    std::snprintf(h.amount_unit, sizeof h.amount_unit, "sek");
    h.minimum = static_cast<uint32_t>(-200);
    h.maximum = h.minimum + 5 * bins;
    h.invalid = 0x7fff;
    h.start = t0;
    h.stop = t1;
    h.flags = 7;
    qdb_entry_t *entry = nullptr;
    int rc = qdm_histogram_create(db, &entry, name, &h);
    for (uint32_t i = 0; i < bins && rc == 0; i++) {
        const qdm_bin_t bin{static_cast<int32_t>(h.minimum + 5 * i), 5, (i * 7919) % 3600};
        rc = qdm_histogram_write_bin(db, entry, i, &bin);
    }
    return rc;
}

// A stored histogram as a damaged file has it: after a sound bin, bins
// far from it in 32 bits.
int FarBins(qdb_t *db, const char *name, const std::vector<qdm_bin_t> &bins) {
    qdm_histogram_header_t h{};
    std::snprintf(h.type, sizeof h.type, "x3.1");
    std::snprintf(h.unit, sizeof h.unit, "\xb0" "C");
    std::snprintf(h.mask, sizeof h.mask, "888.8");
    std::snprintf(h.amount_unit, sizeof h.amount_unit, "sek");
    h.minimum = 0;
    h.maximum = 100;
    h.invalid = 0x7fff;
    h.flags = 7;
    qdb_entry_t *entry = nullptr;
    int rc = qdm_histogram_create(db, &entry, name, &h);
    for (uint32_t i = 0; i < bins.size() && rc == 0; i++) rc = qdm_histogram_write_bin(db, entry, i, &bins[i]);
    return rc;
}

constexpr uint32_t kT0 = 1729900800;  // 2024-10-26 02:00 in Warsaw: the fall-back night follows

// A file as bytes, patched as the engine would never write it: directory
// entries rewritten in place through the directory's own block tree, the
// check value of every touched block made again.
class RawLog {
public:
    RawLog(const std::string &path, const Layout &layout) : path_(path), layout_(layout) {
        qdb_geometry(2, layout.check, layout.block, &g_);
        qdb_t db;
        qdb_zero(&db);
        if (qdb_open(&db, path.c_str(), QDB_OPEN_READ, nullptr) != 0) return;
        dir_ = db.header.dir;
        qdb_entry_t *cursor = qdb_entry_first(&db);
        while (qdb_entry_t *e = qdb_entry_next(&db, &cursor)) entries_.push_back(*e);
        qdb_close(&db);
        bytes_ = read_file_bytes(path);
    }
    bool ok() const { return !bytes_.empty() && !entries_.empty(); }
    const qdb_entry_t &Dir() const { return dir_; }
    const qdb_entry_t &Entry(const char *name) const {
        for (const qdb_entry_t &e : entries_)
            if (std::strcmp(e.name, name) == 0) return e;
        ADD_FAILURE() << "no entry " << name;
        return entries_.front();
    }
    // Slot i of a pointer block.
    uint32_t Slot(uint32_t block, uint64_t i) const { return qdb_get32(&bytes_.at(block + 4 * i)); }

    // The entry of the same name gets these fields.
    void Rewrite(const qdb_entry_t &entry) {
        uint8_t raw[QDB_ENTRY_SIZE];
        qdb_entry_encode(&entry, raw);
        std::set<uint64_t> touched;
        for (uint32_t k = 0; k < QDB_ENTRY_SIZE; k++) {
            const uint64_t at = Offset(dir_.blocks, entry.index * QDB_ENTRY_SIZE + k);
            bytes_.at(at) = raw[k];
            touched.insert(at / g_.block * g_.block);
        }
        for (uint64_t block : touched) qdb_check_compute(layout_.check, &bytes_[block], g_.payload, &bytes_[block + g_.payload]);
    }
    void Save() const { write_file_bytes(path_, bytes_); }

private:
    // Where byte a of an entry's data lies in the file.
    uint64_t Offset(const uint32_t blocks[4], uint64_t a) const {
        const uint64_t p = g_.payload, t = g_.slots;
        if (a < p) return blocks[0] + a;
        a -= p;
        if (a < p * t) return Slot(blocks[1], a / p) + a % p;
        a -= p * t;
        if (a < p * t * t) return Slot(Slot(blocks[2], a / p / t), a / p % t) + a % p;
        a -= p * t * t;
        const uint64_t i = a / p;
        return Slot(Slot(Slot(blocks[3], i / (t * t)), i / t % t), i % t) + a % p;
    }

    std::string path_;
    Layout layout_;
    qdb_geometry_t g_{};
    qdb_entry_t dir_{};
    std::vector<qdb_entry_t> entries_;
    std::vector<uint8_t> bytes_;
};

// Every seed: its target, its name and how it is made.
struct Seed {
    const char *target;
    const char *name;
    Layout layout;
    std::function<int(qdb_t *)> fill;
    std::function<void(RawLog &)> patch;  // may be empty
};

// A device's read-out whose every entry kind reaches the triple-indirect
// level, the directory the double-indirect one.
int EveryLevel(qdb_t *db, uint32_t records, uint32_t alarms, uint32_t bins) {
    int rc = Identity(db, "", "4660", kT0, kT0 + 60 * records);
    if (rc == 0) rc = Series(db, "T1", kX31, records, kT0, 60, Walk);
    if (rc == 0) rc = Alarms(db, "T1", alarms, kT0, false);
    if (rc == 0) rc = Alarms(db, "T1 - alarm dolny", alarms, kT0, true);
    if (rc == 0) rc = Histogram(db, "hist", bins, kT0, kT0 + 60 * records);
    return rc;
}

// The entry of the name over the blocks of another, with count elements.
qdb_entry_t Shared(const RawLog &raw, const char *name, const qdb_entry_t &from, uint32_t count) {
    qdb_entry_t e = raw.Entry(name);
    std::memcpy(e.blocks, from.blocks, sizeof e.blocks);
    e.count = count;
    e.size = count * e.elem_size;
    return e;
}

std::vector<Seed> Seeds() {
    std::vector<Seed> seeds;
    seeds.push_back({"qdm_import_fuzz", "seed-records-triple.qdm", {}, [](qdb_t *db) {
                         int rc = Identity(db, "", "4660", kT0, kT0 + 60000);
                         if (rc == 0) rc = Series(db, "T1", kX31, 1000, kT0, 60, Walk);
                         return rc;
                     }, nullptr});
    seeds.push_back({"qdm_import_fuzz", "seed-alarms-triple.qdm", {}, [](qdb_t *db) {
                         int rc = Identity(db, "", "4660", kT0, kT0 + 600);
                         if (rc == 0) rc = Series(db, "T1", kX31, 10, kT0, 60, Walk);
                         if (rc == 0) rc = Alarms(db, "T1", 70, kT0, false);
                         if (rc == 0) rc = Alarms(db, "T1 - brak danych", 20, kT0, true);
                         return rc;
                     }, nullptr});
    seeds.push_back({"qdm_import_fuzz", "seed-histogram-triple.qdm", {}, [](qdb_t *db) {
                         int rc = Identity(db, "", "4660", kT0, kT0 + 600);
                         if (rc == 0) rc = Series(db, "T1", kX31, 10, kT0, 60, Walk);
                         if (rc == 0) rc = Histogram(db, "hist", 500, kT0, kT0 + 600);
                         return rc;
                     }, nullptr});
    // Enciphered (password "fuzz"): the double-indirect level of records,
    // alarms and histogram.
    seeds.push_back({"qdm_import_fuzz", "seed-levels-blowfish.qdm", {kSmallBlock, kSha1, 2},
                     [](qdb_t *db) { return EveryLevel(db, 100, 8, 50); }, nullptr});
    // Entries whose pointers lead into the tree of "T1": the same tree
    // ("T2", and the alarms of "A"), its levels crossed ("T3": the single-
    // indirect slot holds the double-indirect block and so on), a pointer
    // block read as data ("RH"), the directory's first block read as a
    // record series ("P").
    seeds.push_back({"qdm_import_fuzz", "seed-shared-blocks.qdm", {},
                     [](qdb_t *db) {
                         int rc = EveryLevel(db, 1000, 2, 2);
                         for (const char *name : {"T2", "T3", "RH", "P"})
                             if (rc == 0) rc = Series(db, name, kX31, 1, kT0, 60, Walk);
                         if (rc == 0) rc = Alarms(db, "A", 1, kT0, false);
                         return rc;
                     },
                     [](RawLog &raw) {
                         const qdb_entry_t &t1 = raw.Entry("T1");
                         raw.Rewrite(Shared(raw, "T2", t1, t1.count));
                         qdb_entry_t crossed = Shared(raw, "T3", t1, t1.count);
                         crossed.blocks[1] = t1.blocks[2];
                         crossed.blocks[2] = t1.blocks[3];
                         crossed.blocks[3] = t1.blocks[1];
                         raw.Rewrite(crossed);
                         qdb_entry_t pointers = Shared(raw, "RH", t1, 40 / 6);
                         pointers.blocks[0] = t1.blocks[1];
                         raw.Rewrite(pointers);
                         qdb_entry_t directory = Shared(raw, "P", raw.Dir(), 40 / 6);
                         raw.Rewrite(directory);
                         raw.Rewrite(Shared(raw, "A", t1, t1.size / QDM_ALARM_SIZE));
                     }});
    // Many entries over one tree: every record read many times.
    seeds.push_back({"qdm_import_fuzz", "seed-shared-many.qdm", {},
                     [](qdb_t *db) {
                         int rc = Identity(db, "", "4660", kT0, kT0 + 60000);
                         if (rc == 0) rc = Series(db, "T1", kX31, 1000, kT0, 60, Walk);
                         for (int i = 0; i < 8 && rc == 0; i++)
                             rc = Series(db, ("S" + std::to_string(i)).c_str(), kX31, 1, kT0, 60, Walk);
                         return rc;
                     },
                     [](RawLog &raw) {
                         const qdb_entry_t &t1 = raw.Entry("T1");
                         for (int i = 0; i < 8; i++) raw.Rewrite(Shared(raw, ("S" + std::to_string(i)).c_str(), t1, t1.count));
                     }});
    // What the views meet: two devices, value letters of every width,
    // invalid values, times across the fall-back night, episodes and a
    // histogram.
    seeds.push_back({"qdm_views_fuzz", "seed-views-two-devices.qdm", {128, 3, 0}, [](qdb_t *db) {
                         int rc = Identity(db, "", "4660", kT0, kT0 + 60 * 600);
                         if (rc == 0) rc = Identity(db, "2/", "17", kT0, kT0 + 60 * 600);
                         if (rc == 0) rc = Series(db, "T1", kX31, 150, kT0 + 20 * 3600, 240, Walk);
                         if (rc == 0)
                             rc = Series(db, "T1 - alarm dolny", kX31, 150, kT0 + 20 * 3600, 240,
                                         [](uint32_t) { return 180u; });
                         if (rc == 0)
                             rc = Series(db, "RH", "w3.1|%|888.8|5|4|0000|03e8|7fff|7", 200, kT0, 300,
                                         [](uint32_t i) { return 300 + i % 500; });
                         if (rc == 0)
                             rc = Series(db, "P", "f4.1|hPa|8888.8|18|4|00000000|461c4000|7fffffff|7", 100, kT0, 600,
                                         [](uint32_t i) { return qdm_float_bits(1000.0f + static_cast<float>(i) / 4); });
                         if (rc == 0)
                             rc = Series(db, "R", "u4.3|Lux|8888.888|29|4|00000000|0c738000|ffffffff|7", 50, kT0, 3600,
                                         [](uint32_t i) { return 3600 * i; });
                         if (rc == 0)
                             rc = Series(db, "2/T", "x3.2|\xb0" "C|888.88|6|5|d8f0|6569|7fff|7", 40, kT0, 1800,
                                         [](uint32_t i) { return static_cast<uint32_t>(static_cast<uint16_t>(-500 + 40 * static_cast<int>(i))); });
                         if (rc == 0)
                             rc = Series(db, "2/n", "s5||88888|0|4|80000000|7fffffff||3", 40, kT0, 1800,
                                         [](uint32_t i) { return 0xFFFFFF00u + i; });
                         if (rc == 0) rc = Alarms(db, "T1", 6, kT0 + 20 * 3600, false);
                         if (rc == 0) rc = Alarms(db, "2/T - brak danych", 3, kT0, true);
                         if (rc == 0) rc = Histogram(db, "hist", 30, kT0, kT0 + 36000);
                         return rc;
                     }, nullptr});
    // Stored histograms whose bins lie out of order far below the first,
    // far above it, or wider than the header's range: drawn, they are
    // clipped. Unclipped, the one below lay where, in the target's picture
    // of this file's size, its ends narrowed to int summed beyond int.
    seeds.push_back({"qdm_views_fuzz", "seed-views-histogram-far-bins.qdm", {128, 3, 0}, [](qdb_t *db) {
                         int rc = Identity(db, "", "4660", kT0, kT0 + 600);
                         if (rc == 0) rc = Series(db, "T1", kX31, 10, kT0, 60, Walk);
                         if (rc == 0) rc = FarBins(db, "below", {{0, 10, 5}, {-2132330032, 100, 5}});
                         if (rc == 0)
                             rc = FarBins(db, "wide",
                                          {{0, 10, 5}, {INT32_MAX - 647, INT32_MAX, 5}, {INT32_MIN, INT32_MAX, 5}});
                         return rc;
                     }, nullptr});
    // A text channel beside a measured one.
    seeds.push_back({"qdm_views_fuzz", "seed-views-text-channel.qdm", {128, 3, 0}, [](qdb_t *db) {
                         int rc = Identity(db, "", "4660", kT0, kT0 + 7200 * 5);
                         if (rc == 0) rc = Series(db, "T1", kX31, 60, kT0, 600, Walk);
                         for (uint32_t i = 0; i < 5 && rc == 0; i++) {
                             qdm_cell_t cell{kT0 + 7200 * i, 0};
                             char note[8] = "a,\"b\";";
                             note[6] = static_cast<char>('0' + i);
                             rc = qdm_record_append(db, nullptr, "note", "t8|||1|4|||", &cell, note);
                         }
                         return rc;
                     }, nullptr});
    return seeds;
}

// qvxcwin/logdata/fuzz/corpus, beside the tests' own folder.
std::string CorpusFolder() {
    const std::string data = QVX_TEST_DATA_DIR;  // .../qvxcwin/logdata/tests/data
    return data.substr(0, data.rfind("/tests/data")) + "/fuzz/corpus";
}

// Writes every seed under folder/<target>/.
void WriteSeeds(const std::string &folder) {
    for (const Seed &s : Seeds()) {
        SCOPED_TRACE(s.name);
        const std::string dir = folder + "/" + s.target;
        std::filesystem::create_directories(dir);
        const std::string path = dir + "/" + s.name;
        ASSERT_EQ(0, WriteLog(path, s.layout, s.fill));
        if (s.patch) {
            RawLog raw(path, s.layout);
            ASSERT_TRUE(raw.ok());
            s.patch(raw);
            raw.Save();
        }
    }
}

// The entry's pointer levels in use: 1 direct only ... 4 triple-indirect.
int Levels(const qdb_entry_t &e) {
    int levels = 0;
    for (int i = 0; i < 4; i++)
        if (e.blocks[i] != 0) levels = i + 1;
    return levels;
}

struct Opened {
    qdb_t db;
    explicit Opened(const std::string &path) {
        qdb_zero(&db);
        qdb_params_t params;
        qdb_params_default(&params);
        params.password = kPassword;
        rc = qdb_open(&db, path.c_str(), QDB_OPEN_READ, &params);
    }
    ~Opened() {
        if (rc == 0) qdb_close(&db);
    }
    const qdb_entry_t &Find(uint32_t type, const char *name) {
        const qdb_entry_t *e = qdb_entry_find(&db, type, name);
        EXPECT_NE(nullptr, e) << name;
        static const qdb_entry_t none{};
        return e != nullptr ? *e : none;
    }
    int rc;
};

}  // namespace

// The seeds in the corpus reach every pointer level of every entry kind
// and of the directory, and their shared blocks are shared; each stays
// small.
TEST(FuzzSeeds, TheCommittedSeedsReachEveryPointerLevel) {
    const std::string corpus = CorpusFolder();
    for (const Seed &s : Seeds()) {
        const std::string path = corpus + "/" + s.target + "/" + s.name;
        SCOPED_TRACE(path);
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_LE(std::filesystem::file_size(path), 20u << 10);
    }
    const std::string import = corpus + "/qdm_import_fuzz/";
    {
        Opened f(import + "seed-records-triple.qdm");
        ASSERT_EQ(0, f.rc);
        EXPECT_EQ(4, Levels(f.Find(QDM_RECORDS, "T1")));
        EXPECT_EQ(3, Levels(f.db.header.dir));
    }
    {
        Opened f(import + "seed-alarms-triple.qdm");
        ASSERT_EQ(0, f.rc);
        EXPECT_EQ(4, Levels(f.Find(QDM_ALARMS, "T1")));
        EXPECT_EQ(3, Levels(f.Find(QDM_SOFT_ALARMS, "T1 - brak danych")));
    }
    {
        Opened f(import + "seed-histogram-triple.qdm");
        ASSERT_EQ(0, f.rc);
        EXPECT_EQ(4, Levels(f.Find(QDM_HISTOGRAM, "hist")));
    }
    {
        Opened f(import + "seed-levels-blowfish.qdm");
        ASSERT_EQ(0, f.rc);
        EXPECT_EQ(2u, f.db.prefix.cipher_kind);
        EXPECT_EQ(3, Levels(f.Find(QDM_RECORDS, "T1")));
        EXPECT_EQ(3, Levels(f.Find(QDM_ALARMS, "T1")));
        EXPECT_EQ(3, Levels(f.Find(QDM_HISTOGRAM, "hist")));
    }
    // Entries over each other's blocks are refused when the file opens,
    // before any of them is read: the fuzzer starts from such files there.
    for (const char *shared : {"seed-shared-blocks.qdm", "seed-shared-many.qdm"}) {
        SCOPED_TRACE(shared);
        Opened f(import + shared);
        EXPECT_EQ(ERR_INVALID_DATA, f.rc);
    }
}

// Each seed is made again; a seed of sound blocks merges into a data set
// whole, one whose blocks are another's merges or is refused with a message.
TEST(FuzzSeeds, SeedsAreMadeAgainAndMergeOrAreRefused) {
    TempDir folder;
    WriteSeeds(folder.path);
    if (const char *out = std::getenv(kWriteFolder)) WriteSeeds(out);
    for (const Seed &s : Seeds()) {
        const std::string path = folder.path + "/" + s.target + "/" + s.name;
        SCOPED_TRACE(s.name);
        ScriptedLogDataPrompt prompt;
        prompt.passwords = {kPassword};
        LogDataOptions options;
        std::unique_ptr<CLogData> set;
        const std::optional<LogDataMessage> message = CLogData::ImportIntoGlobal(set, path.c_str(), &prompt, options);
        if (!s.patch) {
            EXPECT_EQ(std::nullopt, message);
            ASSERT_NE(nullptr, set);
            EXPECT_NE(nullptr, set->FindEntry(QDM_RECORDS, "T1"));
        }
    }
}
