// A ".qdm" of 4 series x N records opened into the global data set, then its
// range statistics (with MKT) and hourly period statistics, each against a
// baseline doing the same work and no more, measured in the same run:
// - opening: reading the file's bytes and decoding its records into cells;
// - opening the SHA-1 checked, Blowfish enciphered file: opening the plain
//   one plus OpenSSL's Blowfish (CFB64, restarted for every block as the
//   format does) over the enciphered file's bytes, its key set up once;
// - range statistics: the stored records decoded, validity, sum, minimum,
//   maximum and the MKT's exponential once per distinct raw value;
// - hourly statistics: the stored records decoded, validity, the local hour
//   (the zone's offset looked up once per hour) and the minimum, maximum
//   and sum of each hour.
// Goals: open within 3x, the enciphered open within 1.5x, each statistics
// pass within 2x, at 100k, 1M and 4M
// records per series; the growth 100k -> 1M -> 4M is printed (linear: 10,
// 4). Exits 1 when a goal is missed.
//
// Each repetition times the baseline right before the measured work, and the
// median of the per-repetition ratios is reported, so that a machine busy
// with other work moves both sides alike. The open has to take as many new
// bytes of memory as the set holds; what the system charges for them alone
// (first touch of that many fresh bytes) is shown beside it.
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/md5.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logdata/LogDataStatistics.h"
#include "bench/bench_timing.h"

namespace {

constexpr int kSeries = 4;
constexpr uint32_t kStart = 1700000000u;
const char *const kNames[kSeries] = {"t1", "t2", "t3", "t4"};
constexpr const char *kDescriptor = "x3.1|\xb0" "C|888.8|6|4|f830|157c|7fff|7";

// The median time of fn and the median of its ratios to the baseline timed
// just before it.
struct Measure {
    double time = 0;
    double ratio = 0;
};

Measure compare(const std::function<void()> &baseline, const std::function<void()> &fn, int reps) {
    std::vector<double> times;
    std::vector<double> ratios;
    for (int i = 0; i < reps; i++) {
        double base = seconds(baseline);
        double t = seconds(fn);
        times.push_back(t);
        ratios.push_back(t / base);
    }
    return {median(times), median(ratios)};
}

// The stored elements of one series: 32-bit time, 16-bit value, every 60 s,
// one in 1000 values invalid.
std::vector<uint8_t> series_bytes(uint32_t n, int k) {
    std::vector<uint8_t> raw(size_t{n} * 6);
    for (uint32_t i = 0; i < n; i++) {
        uint32_t t = kStart + 60 * i;
        int v = i % 1000 == 999 ? 0x7fff : static_cast<int>(200 + 80 * std::sin(i / 700.0 + k));
        uint8_t *p = raw.data() + size_t{i} * 6;
        for (int b = 0; b < 4; b++) p[b] = static_cast<uint8_t>(t >> (8 * b));
        p[4] = static_cast<uint8_t>(v);
        p[5] = static_cast<uint8_t>(v >> 8);
    }
    return raw;
}

struct Raw {
    int64_t sum = 0;
    int64_t minimum = 0;
    int64_t maximum = 0;
    double sum_e = 0;
};

using Cells = std::vector<std::vector<qdm_cell_t>>;

// A record of the stored bytes decoded.
qdm_cell_t decode_record(const uint8_t *p) {
    return {p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24, static_cast<uint32_t>(p[4] | p[5] << 8)};
}

// The baseline of opening: the file's bytes read, the records decoded.
Cells read_decode(const std::string &path, const std::vector<std::vector<uint8_t>> &series) {
    std::vector<uint8_t> file(std::filesystem::file_size(path));
    FILE *in = fopen(path.c_str(), "rb");
    if (in == nullptr || fread(file.data(), 1, file.size(), in) != file.size()) exit(1);
    fclose(in);
    Cells cells;
    for (const auto &raw : series) {
        const size_t n = raw.size() / 6;
        std::vector<qdm_cell_t> out(n);
        for (size_t i = 0; i < n; i++) out[i] = decode_record(raw.data() + i * 6);
        cells.push_back(std::move(out));
    }
    return cells;
}

// The baseline of range statistics: the stored records decoded on the way.
Raw range_loop(const std::vector<std::vector<uint8_t>> &stored) {
    Raw r;
    std::vector<uint32_t> seen(0x10000);
    for (const auto &bytes : stored) {
        bool first = true;
        std::fill(seen.begin(), seen.end(), 0);
        for (size_t at = 0; at + 6 <= bytes.size(); at += 6) {
            const qdm_cell_t c = decode_record(bytes.data() + at);
            const auto t = static_cast<int32_t>(c.time);
            const auto v = static_cast<int16_t>(c.value);
            if (t < 0 || v == 0x7fff) continue;
            r.sum += v;
            if (first || v < r.minimum) r.minimum = v;
            if (first || v > r.maximum) r.maximum = v;
            first = false;
            seen[c.value & 0xFFFF]++;
        }
        for (uint32_t raw = 0; raw < seen.size(); raw++)
            if (seen[raw] != 0)
                r.sum_e += seen[raw] * std::exp(-10000.0 / (static_cast<int16_t>(raw) / 10.0 + 273.15));
    }
    return r;
}

// The baseline of hourly statistics: the stored records decoded on the way.
int64_t hourly_loop(const std::vector<std::vector<uint8_t>> &stored) {
    int64_t total = 0;
    for (const auto &bytes : stored) {
        time_t hour = -1;
        int64_t key = -1, lo = 0, hi = 0, sum = 0, count = 0;
        for (size_t at = 0; at + 6 <= bytes.size(); at += 6) {
            const qdm_cell_t c = decode_record(bytes.data() + at);
            const auto v = static_cast<int16_t>(c.value);
            const time_t t = static_cast<int32_t>(c.time);
            if (t < 0 || v == 0x7fff) continue;
            if (t < hour || t >= hour + 3600) {
                struct tm f;
                localtime_r(&t, &f);
                hour = t - f.tm_min * 60 - f.tm_sec;
            }
            if (hour != key) {
                total += hi - lo + (count != 0 ? sum / count : 0);
                key = hour;
                lo = hi = v;
                sum = count = 0;
            }
            lo = std::min<int64_t>(lo, v);
            hi = std::max<int64_t>(hi, v);
            sum += v;
            count++;
        }
        total += hi - lo;
    }
    return total;
}

void write_file(const std::string &path, const std::vector<std::vector<uint8_t>> &series, uint32_t check,
                uint32_t cipher) {
    qdb_params_t params;
    qdb_params_default(&params);
    params.check_kind = check;
    params.cipher_kind = cipher;
    params.password = cipher != 0 ? "bench" : nullptr;
    CLogData log;
    log.Open(path.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, &params);
    log.WriteText("type", "%s", "QELTRO TQ205");
    log.WriteText("sn", "%s", "1");
    for (int k = 0; k < kSeries; k++) {
        qdb_entry_t *e = nullptr;
        log.Check(qdb_entry_open(&log, &e, QDM_RECORDS, kNames[k], kDescriptor, 1, 6));
        log.Check(qdb_write(&log, e, 0, static_cast<uint32_t>(series[k].size()), series[k].data()));
    }
    log.Close();
}

// OpenSSL's own time for the file's cipher: every block of the file
// deciphered on its own, with one key schedule.
class Decipher {
public:
    explicit Decipher(const std::string &path) : m_bytes(std::filesystem::file_size(path)), m_out(m_bytes.size()) {
        FILE *in = fopen(path.c_str(), "rb");
        if (in == nullptr || fread(m_bytes.data(), 1, m_bytes.size(), in) != m_bytes.size()) exit(1);
        fclose(in);
        uint8_t digest[MD5_DIGEST_LENGTH];
        MD5(reinterpret_cast<const uint8_t *>("bench"), 5, digest);
        BF_set_key(&m_key, MD5_DIGEST_LENGTH, digest);
    }
    uint8_t Run() {
        for (size_t at = 0; at < m_bytes.size(); at += kBlock) {
            uint8_t iv[8] = {};
            int num = 0;
            BF_cfb64_encrypt(m_bytes.data() + at, m_out.data() + at,
                             static_cast<long>(std::min(kBlock, m_bytes.size() - at)), &m_key, iv, &num, BF_DECRYPT);
        }
        return m_out[m_out.size() / 2];
    }

private:
    static constexpr size_t kBlock = 512;  // the files' block size
    std::vector<uint8_t> m_bytes, m_out;
    BF_KEY m_key;
};

class Password : public LogDataPrompt {
public:
    bool AskPassword(const std::string &, std::string *password) override {
        *password = "bench";
        return true;
    }
    bool AskFileConfig(const std::string &, LogDataFileConfig *) override { return false; }
};

struct Figures {
    uint32_t n = 0;
    double read = 0;
    double range_base = 0;
    Measure open;
    Measure fresh_memory;
    Measure open_protected;
    double cipher = 0;  // OpenSSL's Blowfish over the enciphered file
    Measure range;
    Measure hourly;
};

// Records of the measured series in the set (a check that the open did its
// work, not just returned).
uint32_t Records(CLogData &set) {
    uint32_t total = 0;
    for (const char *name : kNames) total += set.FindEntry(QDM_RECORDS, name)->count;
    return total;
}

Figures measure(const std::string &dir, uint32_t n, int reps) {
    std::vector<std::vector<uint8_t>> series;
    for (int k = 0; k < kSeries; k++) series.push_back(series_bytes(n, k));
    const std::string plain = dir + "/plain.qdm";
    const std::string protected_path = dir + "/protected.qdm";
    write_file(plain, series, 0, 0);
    write_file(protected_path, series, 7, 2);  // SHA-1, Blowfish

    Figures f;
    f.n = n;
    volatile double sink = 0;
    Cells cells;
    auto read = [&] { cells = read_decode(plain, series); };
    std::vector<double> read_times;
    for (int i = 0; i < reps; i++) read_times.push_back(seconds(read));
    f.read = median(read_times);
    // Every figure is used, so that the compiler cannot leave out the sum,
    // minimum and maximum that the measured statistics compute.
    auto range_base = [&] {
        const Raw r = range_loop(series);
        sink = sink + r.sum_e + static_cast<double>(r.sum + r.minimum + r.maximum);
    };
    auto hourly_base = [&] { sink = sink + static_cast<double>(hourly_loop(series)); };
    std::vector<double> range_times;
    for (int i = 0; i < reps; i++) range_times.push_back(seconds(range_base));
    f.range_base = median(range_times);

    LogDataOptions options;
    Password password;
    std::unique_ptr<CLogData> set;
    auto open = [&](const std::string &path) {
        set.reset();
        if (CLogData::ImportIntoGlobal(set, path.c_str(), &password, options)) {
            fprintf(stderr, "cannot open %s\n", path.c_str());
            exit(1);
        }
    };
    Decipher decipher(protected_path);
    std::vector<double> cipher_times;
    f.open_protected = compare(
        [&] {
            open(plain);
            cipher_times.push_back(seconds([&] { sink = sink + decipher.Run(); }));
        },
        [&] { open(protected_path); }, reps);
    f.cipher = median(cipher_times);
    f.open = compare(read, [&] { open(plain); }, reps);
    // As many fresh bytes as the set's series hold, in the set's chunks.
    f.fresh_memory = compare(read,
                             [&] {
                                 std::vector<std::unique_ptr<uint8_t[]>> chunks;
                                 for (size_t at = 0; at < size_t{n} * 6 * kSeries; at += 0x100000) {
                                     chunks.emplace_back(new uint8_t[0x100000]);
                                     std::memset(chunks.back().get(), 0, 0x100000);
                                 }
                                 sink = sink + chunks.back()[7];
                             },
                             reps);

    f.range = compare(
        range_base,
        [&] {
            for (const char *name : kNames) {
                qdb_entry_t *e = set->FindEntry(QDM_RECORDS, name);
                qdm_descriptor_t d;
                qdm_descriptor_parse(&d, e->text);
                SeriesStatistics s;
                ComputeSeriesStatistics(*set, e, d, 0, QDM_TIME_MAX, &s, true, options);
                sink = sink + s.mkt;
            }
        },
        reps);
    PeriodStatisticsRequest request;
    request.series.assign(std::begin(kNames), std::end(kNames));
    request.amplitude = request.minimum = request.maximum = request.average = true;
    request.period = kPeriodHour;
    f.hourly = compare(hourly_base, [&] { ComputePeriodStatistics(*set, request); }, reps);
    if (Records(*set) != 4u * n) {
        fprintf(stderr, "the data set lost records\n");
        exit(1);
    }
    return f;
}

}  // namespace

int main() {
    setenv("TZ", "Europe/Warsaw", 1);
    tzset();
    char pattern[] = "/tmp/logdata_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string dir = pattern;

    std::vector<Figures> all;
    all.push_back(measure(dir, 100000, 9));
    all.push_back(measure(dir, 1000000, 5));
    all.push_back(measure(dir, 4000000, 3));
    std::filesystem::remove_all(dir);

    bool ok = true;
    auto line = [&ok](const char *what, const Measure &m, double goal, const char *base) {
        const bool met = goal == 0 || m.ratio <= goal;
        ok = ok && met;
        printf("  %-38s %8.1f ms  %5.2fx %s%s\n", what, m.time * 1000, m.ratio, base,
               goal == 0 ? "" : met ? "  (goal met)" : "  (MISS)");
    };
    for (const Figures &f : all) {
        printf("%u records per series x %d series (medians):\n", f.n, kSeries);
        printf("  %-38s %8.1f ms\n", "read the file + decode its records", f.read * 1000);
        printf("  %-38s %8.1f ms\n", "baseline of range statistics", f.range_base * 1000);
        line("open into the global set", f.open, 3, "read+decode");
        line("  the set's bytes of fresh memory alone", f.fresh_memory, 0, "read+decode");
        printf("  %-38s %8.1f ms\n", "OpenSSL Blowfish over the file alone", f.cipher * 1000);
        line("open, SHA-1 checked and Blowfish", f.open_protected, 1.5, "open+cipher");
        line("range statistics with MKT", f.range, 2, "baseline");
        line("hourly period statistics", f.hourly, 2, "baseline");
    }
    printf("growth 100k -> 1M -> 4M (linear: 10, 4):\n");
    auto growth = [&](const char *what, auto get) {
        printf("  %-10s %5.1f %5.1f\n", what, get(all[1]) / get(all[0]), get(all[2]) / get(all[1]));
    };
    growth("read", [](const Figures &f) { return f.read; });
    growth("open", [](const Figures &f) { return f.open.time; });
    growth("range", [](const Figures &f) { return f.range.time; });
    growth("hourly", [](const Figures &f) { return f.hourly.time; });
    printf("%s\n", ok ? "all goals met" : "GOAL MISSED");
    return ok ? 0 : 1;
}
