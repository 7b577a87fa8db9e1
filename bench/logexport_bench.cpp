// A report table of 4 series x 1,000,000 records (one row per record time)
// saved as CSV, against a plain loop that writes the same bytes from the
// same times and values held in arrays (localtime_r and snprintf per row,
// the same buffered writes, fsync and rename). Goal: the export at least
// half as fast as the loop (ratio at most 2). The table's own memory after
// building and after the export: goal under 64 MB. The two files are
// compared byte for byte, so that the loop is a fair baseline.
//
// Each repetition times the loop right before the export and the median of
// the per-repetition ratios is reported.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logdata/ReportExport.h"
#include "qvxcwin/logdata/ReportTable.h"
#include "bench/bench_timing.h"

namespace {

constexpr int kSeries = 4;
constexpr uint32_t kStart = 1700000000u;
const char *const kNames[kSeries] = {"t1", "t2", "t3", "t4"};
constexpr const char *kDescriptor = "x3.1|\xb0" "C|888.8|6|4|f830|157c|7fff|7";

struct Fixture {
    std::vector<uint32_t> times;
    std::vector<std::vector<int16_t>> values;
};

Fixture make_fixture(uint32_t n) {
    Fixture f;
    f.times.resize(n);
    f.values.assign(kSeries, std::vector<int16_t>(n));
    for (uint32_t i = 0; i < n; i++) {
        f.times[i] = kStart + 60 * i;
        for (int k = 0; k < kSeries; k++)
            f.values[k][i] = static_cast<int16_t>(std::lround(150 + 120 * std::sin(i / 700.0 + k)) - 50);
    }
    return f;
}

void fill_log(CLogData &log, const Fixture &f) {
    std::vector<qdm_cell_t> cells(f.times.size());
    for (int k = 0; k < kSeries; k++) {
        for (size_t i = 0; i < cells.size(); i++) cells[i] = {f.times[i], static_cast<uint16_t>(f.values[k][i])};
        qdb_entry_t *e = nullptr;
        log.Check(qdb_entry_open(&log, &e, QDM_RECORDS, kNames[k], kDescriptor, 1, 6));
        log.Check(qdm_record_append_cells(&log, e, cells.data(), cells.size()));
    }
}

void write_all(int fd, const std::string &s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n <= 0) exit(1);
        done += static_cast<size_t>(n);
    }
}

// The baseline: the same file from the arrays.
void plain_loop(const Fixture &f, const std::string &path) {
    std::string temp = path + ".tmp";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) exit(1);
    std::string buf;
    buf.reserve((1 << 20) + 4096);
    buf += "Czas i data";
    for (const char *name : kNames) buf += std::string(";") + name + " [\xb0" "C]";
    buf += "\r\n";
    char line[160];
    for (size_t i = 0; i < f.times.size(); i++) {
        time_t t = f.times[i];
        struct tm tm;
        localtime_r(&t, &tm);
        int n = snprintf(line, sizeof line, "%04d.%02d.%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                         tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        for (int k = 0; k < kSeries; k++) {
            int v = f.values[k][i];
            n += snprintf(line + n, sizeof line - n, ";\"%s%d,%d\"", v < 0 ? "-" : "", std::abs(v) / 10,
                          std::abs(v) % 10);
        }
        buf.append(line, static_cast<size_t>(n));
        buf += "\r\n";
        if (buf.size() >= (1 << 20)) {
            write_all(fd, buf);
            buf.clear();
        }
    }
    write_all(fd, buf);
    if (fsync(fd) != 0 || close(fd) != 0 || rename(temp.c_str(), path.c_str()) != 0) exit(1);
}

long rss_kib() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            in >> kib;
            return kib;
        }
        std::getline(in, key);
    }
    return 0;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

int main() {
    setenv("TZ", "Europe/Warsaw", 1);
    tzset();
    char pattern[] = "/tmp/logexport_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string dir = pattern;
    const uint32_t n = 1000000;
    const int reps = 5;

    const Fixture fixture = make_fixture(n);
    CLogDataNoFile log;
    log.OpenNoFile();
    fill_log(log, fixture);

    LogDataOptions options;  // ',' and the fixed date form
    ReportTableRequest request;
    request.series.assign(std::begin(kNames), std::end(kNames));

    const long rss_before = rss_kib();
    ReportTable table(log, options);
    double build = seconds([&] { table.Build(request); });
    const long rss_built = rss_kib();
    const size_t held_built = table.MemoryUse();
    if (table.RowCount() != n) {
        fprintf(stderr, "the table has %zu rows\n", table.RowCount());
        return 1;
    }

    const std::string base_path = dir + "/base.csv";
    const std::string export_path = dir + "/export.csv";
    const ReportFileSeparators separators = ReportSeparatorsFor(ReportFileFormat::kCsv, ',', 0);
    std::vector<double> base_times, export_times, ratios;
    for (int i = 0; i < reps; i++) {
        double b = seconds([&] { plain_loop(fixture, base_path); });
        double e = seconds([&] {
            if (!SaveReportFile(export_path, table, ReportFileFormat::kCsv, separators).ok()) exit(1);
        });
        base_times.push_back(b);
        export_times.push_back(e);
        ratios.push_back(e / b);
    }
    // Scrolling: a screen of rows at 2000 places over the table.
    double scroll = seconds([&] {
        for (size_t at = 0; at < n; at += n / 2000)
            for (size_t r = at; r < at + 40 && r < n; r++) table.Row(r);
    });
    const long rss_after = rss_kib();
    const size_t held_after = table.MemoryUse();

    const bool same = read_file(base_path) == read_file(export_path);
    std::filesystem::remove_all(dir);
    if (!same) {
        fprintf(stderr, "the export and the plain loop wrote different files\n");
        return 1;
    }

    const double ratio = median(ratios);
    printf("report table of %u rows x %d series, CSV (medians of %d):\n", n, kSeries, reps);
    printf("  %-40s %8.1f ms\n", "build (merge, count, checkpoints)", build * 1000);
    printf("  %-40s %8.1f ms\n", "plain loop from arrays", median(base_times) * 1000);
    printf("  %-40s %8.1f ms  %5.2fx loop%s\n", "export through the table", median(export_times) * 1000, ratio,
           ratio <= 2 ? "  (goal <= 2: met)" : "  (goal <= 2: MISS)");
    printf("  %-40s %8.1f ms\n", "40 rows at 2000 places", scroll * 1000);
    const double mib_built = held_built / 1048576.0, mib_after = held_after / 1048576.0;
    printf("  %-40s %8.2f MiB%s\n", "table memory after building", mib_built, mib_built < 64 ? "  (goal < 64: met)" : "  (goal < 64: MISS)");
    printf("  %-40s %8.2f MiB%s\n", "table memory after export and scrolling", mib_after,
           mib_after < 64 ? "  (goal < 64: met)" : "  (goal < 64: MISS)");
    printf("  %-40s %8.2f / %.2f MiB\n", "resident growth: build / all", (rss_built - rss_before) / 1024.0,
           (rss_after - rss_before) / 1024.0);
    return 0;
}
