// A ".qdm" of 4 series x N records opened into the global data set, then its
// range statistics (with MKT) and hourly period statistics, each as a ratio
// against a raw loop over the same stored records in a std::vector (decode,
// validity, sum, minimum, maximum and the exponential of MKT). Goals: open
// within 3x, each statistics pass within 2x; growth from 100k to 1M records
// close to 10 (linear).
//
// Each repetition times the raw loop right before the measured work, and the
// median of the per-repetition ratios is reported, so that a machine busy
// with other work moves both sides alike. The open has to take as many new
// bytes of memory as the set holds; what the system charges for them alone
// (first touch of that many fresh bytes) is shown beside it.
#include <stdlib.h>
#include <unistd.h>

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

// The baseline: what any statistics over these records must do at least.
Raw raw_loop(const std::vector<std::vector<uint8_t>> &series) {
    Raw r;
    for (const auto &raw : series) {
        size_t n = raw.size() / 6;
        bool first = true;
        for (size_t i = 0; i < n; i++) {
            const uint8_t *p = raw.data() + i * 6;
            int32_t t = static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
            int16_t v = static_cast<int16_t>(p[4] | p[5] << 8);
            if (t < 0 || v == 0x7fff) continue;
            r.sum += v;
            if (first || v < r.minimum) r.minimum = v;
            if (first || v > r.maximum) r.maximum = v;
            first = false;
            r.sum_e += std::exp(-10000.0 / (v / 10.0 + 273.15));
        }
    }
    return r;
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

class Password : public LogDataPrompt {
public:
    bool AskPassword(const std::string &, std::string *password) override {
        *password = "bench";
        return true;
    }
    bool AskFileConfig(const std::string &, LogDataFileConfig *) override { return false; }
};

struct Figures {
    double raw = 0;
    Measure open;
    Measure fresh_memory;
    Measure open_protected;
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
    volatile double sink = 0;
    auto raw = [&] { sink = sink + raw_loop(series).sum_e; };
    std::vector<double> raw_times;
    for (int i = 0; i < reps; i++) raw_times.push_back(seconds(raw));
    f.raw = median(raw_times);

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
    f.open_protected = compare(raw, [&] { open(protected_path); }, reps);
    f.open = compare(raw, [&] { open(plain); }, reps);
    // As many fresh bytes as the set's series hold, in the set's chunks.
    f.fresh_memory = compare(raw,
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
        raw,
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
    f.hourly = compare(raw, [&] { ComputePeriodStatistics(*set, request); }, reps);
    if (Records(*set) != 4u * n) {
        fprintf(stderr, "the data set lost records\n");
        exit(1);
    }
    return f;
}

}  // namespace

int main() {
    setenv("TZ", "Europe/Warsaw", 1);
    char pattern[] = "/tmp/logdata_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string dir = pattern;

    const Figures small = measure(dir, 100000, 9);
    const Figures big = measure(dir, 1000000, 7);
    std::filesystem::remove_all(dir);

    auto line = [](const char *what, const Measure &m, double goal) {
        printf("  %-36s %8.1f ms  %5.2fx raw%s\n", what, m.time * 1000, m.ratio,
               goal == 0 ? "" : m.ratio <= goal ? "  (goal met)" : "  (MISS)");
    };
    for (const Figures *f : {&small, &big}) {
        printf("%s records per series x %d series (medians):\n", f == &small ? "100,000" : "1,000,000", kSeries);
        printf("  %-36s %8.1f ms\n", "raw loop (decode+sum/min/max/exp)", f->raw * 1000);
        line("open into the global set", f->open, 3);
        line("  the set's bytes of fresh memory alone", f->fresh_memory, 0);
        line("open, SHA-1 checked and Blowfish", f->open_protected, 0);
        line("range statistics with MKT", f->range, 2);
        line("hourly period statistics", f->hourly, 2);
    }
    printf("growth 100k -> 1M (linear: 10):\n");
    printf("  raw %.1f, open %.1f, range %.1f, hourly %.1f\n", big.raw / small.raw, big.open.time / small.open.time,
           big.range.time / small.range.time, big.hourly.time / small.hourly.time);
    return 0;
}
