// The report table of 4 series x N records (one row per record time) saved
// as CSV and copied as clipboard text, in each date form of the options
// (0 the locale's short date, the default; 1 its long date; 2 the fixed
// form), at 100k, 1M and 4M rows.
//
// Baselines, measured in the same run right before each export:
// - the tight loop: the same bytes written from the times and values held
//   in arrays straight into one buffer (no table, no merge, no cells, no
//   strings per row): the date and the time of day made through the same
//   date-form helpers once an hour, only the minute's and the second's
//   digits written for each row, the values' digits written in place;
//   writes of 1 MiB, the same atomic commit (fsync and rename);
// - the floor: the finished bytes from memory, written, fsynced and renamed
//   the same way;
// - for the clipboard, the plain loop's text built in memory.
// Goals: the export within 1.5x the tight loop and within 3x the floor, the
// clipboard within 1.5x its loop, in every form; the table's memory under
// 64 MiB. The files are compared byte for byte with the tight loop's, so
// that the loop is a fair baseline. Exits 1 when a goal is missed.
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "common/file.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logdata/ReportExport.h"
#include "qvxcwin/logdata/ReportTable.h"
#include "qvxcwin/logview/LogViewEnvironment.h"

namespace {

constexpr int kSeries = 4;
constexpr uint32_t kStart = 1700000000u;
const char *const kNames[kSeries] = {"t1", "t2", "t3", "t4"};
constexpr const char *kDescriptor = "x3.1|\xb0" "C|888.8|6|4|f830|157c|7fff|7";
constexpr size_t kFlush = 1 << 20;

class BenchOptions : public FormatOptions {
public:
    char DecimalSeparator() const override { return ','; }
    int DateFormat() const override { return form; }
    int form = 0;
};

struct Fixture {
    std::vector<uint32_t> times;
    std::vector<std::vector<int16_t>> values;  // 0x7fff: invalid
};

Fixture make_fixture(uint32_t n) {
    Fixture f;
    f.times.resize(n);
    f.values.assign(kSeries, std::vector<int16_t>(n));
    for (uint32_t i = 0; i < n; i++) {
        f.times[i] = kStart + 60 * i;
        for (int k = 0; k < kSeries; k++)
            f.values[k][i] = (i + 250 * k) % 1000 == 999
                                 ? int16_t{0x7fff}
                                 : static_cast<int16_t>(std::lround(150 + 120 * std::sin(i / 700.0 + k)) - 50);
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

// The date of a day and the time of a second of the day, each made once,
// as any writer of these bytes must make them at least.
class PlainTimes {
public:
    const std::string &Text(time_t t) {
        if (t < m_hour || t >= m_hour + 3600) {
            localtime_r(&t, &m_fields);
            m_hour = t - m_fields.tm_min * 60 - m_fields.tm_sec;
            if (m_fields.tm_yday != m_day) {
                m_day = m_fields.tm_yday;
                FormatDateHalf(m_fields, &m_date);
                if (!m_date.empty()) m_date += ' ';
            }
            if (m_fields.tm_gmtoff != m_offset) {
                m_offset = m_fields.tm_gmtoff;
                m_times.assign(86400, std::string());
            }
        }
        const int second = m_fields.tm_hour * 3600 + static_cast<int>(t - m_hour);
        std::string &time = m_times[static_cast<size_t>(second)];
        if (time.empty()) {
            struct tm f = m_fields;
            f.tm_min = static_cast<int>((t - m_hour) / 60);
            f.tm_sec = static_cast<int>((t - m_hour) % 60);
            FormatTimeHalf(f, &time);
        }
        m_text.assign(m_date);
        m_text += time;
        return m_text;
    }

private:
    time_t m_hour = -1;
    struct tm m_fields = {};
    int m_day = -1;
    long m_offset = -1;
    std::string m_date;
    std::vector<std::string> m_times;
    std::string m_text;
};

void append_value(std::string &out, int v) {
    if (v == 0x7fff) {
        out += '-';
        return;
    }
    if (v < 0) out += '-';
    const int a = std::abs(v);
    char digits[8];
    int n = 0;
    for (int whole = a / 10; n == 0 || whole > 0; whole /= 10) digits[n++] = static_cast<char>('0' + whole % 10);
    while (n > 0) out += digits[--n];
    out += ',';
    out += static_cast<char>('0' + a % 10);
}

std::string heading_line(char separator) {
    std::string line = "Czas i data";
    for (const char *name : kNames) {
        line += separator;
        line += name;
        line += " [\xb0" "C]";
    }
    line += "\r\n";
    return line;
}

// The date and time text of the hour a time is in, with where its minute's
// and second's two digits are, made once an hour; a form whose minutes and
// seconds are not two digits each is made for every row.
class HourText {
public:
    // The text of t; only its digits change within the hour.
    const char *Text(time_t t, size_t *size) {
        if (t < m_hour || t >= m_hour + 3600) Start(t);
        const int in = static_cast<int>(t - m_hour);
        if (m_minute == std::string::npos) {
            struct tm f = m_fields;
            f.tm_min = in / 60;
            f.tm_sec = in % 60;
            m_text.resize(m_dateSize);
            std::string time;
            FormatTimeHalf(f, &time);
            m_text += time;
        } else {
            char *p = m_text.data();
            p[m_minute] = static_cast<char>('0' + in / 600);
            p[m_minute + 1] = static_cast<char>('0' + in / 60 % 10);
            p[m_second] = static_cast<char>('0' + in % 60 / 10);
            p[m_second + 1] = static_cast<char>('0' + in % 10);
        }
        *size = m_text.size();
        return m_text.data();
    }

private:
    std::string At(int minute, int second) const {
        struct tm f = m_fields;
        f.tm_min = minute;
        f.tm_sec = second;
        std::string time;
        FormatTimeHalf(f, &time);
        return m_text.substr(0, m_dateSize) + time;
    }
    // Where two texts differ.
    static std::vector<size_t> Diff(const std::string &a, const std::string &b) {
        std::vector<size_t> at;
        if (a.size() != b.size()) return {std::string::npos};
        for (size_t i = 0; i < a.size(); i++)
            if (a[i] != b[i]) at.push_back(i);
        return at;
    }
    // The place of two digits that go from 00 to 59 and whose first is the
    // tens, or npos.
    size_t Digits(const std::string &zero, const std::string &nine, const std::string &ten) const {
        const std::vector<size_t> both = Diff(zero, nine);
        if (both.size() != 2 || both[1] != both[0] + 1 || Diff(zero, ten) != std::vector<size_t>{both[0]})
            return std::string::npos;
        return both[0];
    }
    void Start(time_t t) {
        localtime_r(&t, &m_fields);
        m_hour = t - m_fields.tm_min * 60 - m_fields.tm_sec;
        if (m_fields.tm_yday != m_day) {
            m_day = m_fields.tm_yday;
            std::string date;
            FormatDateHalf(m_fields, &date);
            if (!date.empty()) date += ' ';
            m_text = date;
            m_dateSize = date.size();
        }
        const std::string zero = At(0, 0);
        m_minute = Digits(zero, At(59, 0), At(10, 0));
        m_second = Digits(zero, At(0, 59), At(0, 10));
        if (m_minute == std::string::npos || m_second == std::string::npos) m_minute = m_second = std::string::npos;
        m_text = zero;
    }

    time_t m_hour = -1;
    struct tm m_fields = {};
    int m_day = -1;
    size_t m_dateSize = 0;
    std::string m_text;
    size_t m_minute = std::string::npos, m_second = std::string::npos;
};

// A value's text written in place: "-" when invalid, else one decimal
// with a comma.
char *put_value(char *p, int v) {
    if (v == 0x7fff) {
        *p++ = '-';
        return p;
    }
    if (v < 0) *p++ = '-';
    const int a = std::abs(v);
    char digits[8];
    int n = 0;
    for (int whole = a / 10; n == 0 || whole > 0; whole /= 10) digits[n++] = static_cast<char>('0' + whole % 10);
    while (n > 0) *p++ = digits[--n];
    *p++ = ',';
    *p++ = static_cast<char>('0' + a % 10);
    return p;
}

// The CSV of the export from the arrays: the tight loop.
void plain_loop(const Fixture &f, const std::string &path) {
    file_atomic_t file;
    if (file_atomic_begin(&file, path.c_str(), 0) != 0) exit(1);
    static std::vector<char> buffer(kFlush + 4096);
    char *const start = buffer.data();
    const std::string heading = heading_line(';');
    std::memcpy(start, heading.data(), heading.size());
    char *p = start + heading.size();
    HourText times;
    const size_t n = f.times.size();
    const int16_t *values[kSeries];
    for (int k = 0; k < kSeries; k++) values[k] = f.values[k].data();
    for (size_t i = 0; i < n; i++) {
        size_t size = 0;
        const char *text = times.Text(f.times[i], &size);
        std::memcpy(p, text, size);
        p += size;
        for (int k = 0; k < kSeries; k++) {
            *p++ = ';';
            *p++ = '"';
            p = put_value(p, values[k][i]);
            *p++ = '"';
        }
        *p++ = '\r';
        *p++ = '\n';
        if (static_cast<size_t>(p - start) >= kFlush) {
            if (file_write_all(file.fd, start, static_cast<size_t>(p - start)) != 0) exit(1);
            p = start;
        }
    }
    if (file_write_all(file.fd, start, static_cast<size_t>(p - start)) != 0 || file_atomic_commit(&file) != 0)
        exit(1);
}

// The clipboard's text from the arrays.
std::string plain_clipboard(const Fixture &f) {
    std::string text = heading_line(';');
    PlainTimes times;
    for (size_t i = 0; i < f.times.size(); i++) {
        text += times.Text(f.times[i]);
        for (int k = 0; k < kSeries; k++) {
            text += ';';
            append_value(text, f.values[k][i]);
        }
        text += "\r\n";
    }
    return text;
}

// The finished bytes, written and committed.
void floor_write(const std::string &bytes, const std::string &path) {
    file_atomic_t file;
    if (file_atomic_begin(&file, path.c_str(), 0) != 0) exit(1);
    for (size_t at = 0; at < bytes.size(); at += kFlush)
        if (file_write_all(file.fd, bytes.data() + at, std::min(kFlush, bytes.size() - at)) != 0) exit(1);
    if (file_atomic_commit(&file) != 0) exit(1);
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Figures {
    double plain = 0, floor = 0, export_time = 0, export_plain = 0, export_floor = 0;
    double clip_plain = 0, clipboard = 0, clip_ratio = 0;
    double mib = 0;
    bool same = true;
};

const char *const kFormNames[3] = {"short date (default)", "long date", "fixed"};

}  // namespace

int main() {
    setenv("TZ", "Europe/Warsaw", 1);
    tzset();
    char pattern[] = "/tmp/logexport_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string dir = pattern;
    BenchOptions format;
    SetFormatOptions(&format);

    const uint32_t sizes[] = {100000, 1000000, 4000000};
    Figures figures[3][3];
    bool ok = true;
    for (int si = 0; si < 3; si++) {
        const uint32_t n = sizes[si];
        const int reps = n <= 100000 ? 7 : n <= 1000000 ? 5 : 3;
        const Fixture fixture = make_fixture(n);
        CLogDataNoFile log;
        log.OpenNoFile();
        fill_log(log, fixture);
        for (int form = 0; form < 3; form++) {
            format.form = form;
            // The options the report window takes, for the form in force.
            const LogDataOptions options = GetLogViewEnvironment().DataOptions();
            ReportTableRequest request;
            request.series.assign(std::begin(kNames), std::end(kNames));
            ReportTable table(log, options);
            table.Build(request);
            if (table.RowCount() != n) {
                fprintf(stderr, "the table has %zu rows\n", table.RowCount());
                return 1;
            }
            const std::string base_path = dir + "/base.csv", export_path = dir + "/export.csv";
            const std::string floor_path = dir + "/floor.csv";
            const ReportFileSeparators separators = ReportSeparatorsFor(ReportFileFormat::kCsv, ',', 0);
            plain_loop(fixture, base_path);
            const std::string bytes = read_file(base_path);
            std::vector<double> plain, floor, exported, by_plain, by_floor, clip_plain, clip, by_clip;
            Figures &fig = figures[si][form];
            for (int r = 0; r < reps; r++) {
                const double f = seconds([&] { floor_write(bytes, floor_path); });
                const double b = seconds([&] { plain_loop(fixture, base_path); });
                const double e = seconds([&] {
                    if (!SaveReportFile(export_path, table, ReportFileFormat::kCsv, separators).ok()) exit(1);
                });
                plain.push_back(b);
                floor.push_back(f);
                exported.push_back(e);
                by_plain.push_back(e / b);
                by_floor.push_back(e / f);
                std::string own, theirs;
                const double cb = seconds([&] { theirs = plain_clipboard(fixture); });
                const double c = seconds([&] { own = ReportClipboardText(table); });
                clip_plain.push_back(cb);
                clip.push_back(c);
                by_clip.push_back(c / cb);
                if (r == 0) fig.same = own == theirs && read_file(export_path) == bytes;
            }
            fig.plain = median(plain);
            fig.floor = median(floor);
            fig.export_time = median(exported);
            fig.export_plain = median(by_plain);
            fig.export_floor = median(by_floor);
            fig.clip_plain = median(clip_plain);
            fig.clipboard = median(clip);
            fig.clip_ratio = median(by_clip);
            fig.mib = table.MemoryUse() / 1048576.0;
            if (!fig.same) {
                fprintf(stderr, "%u rows, %s: the export and the plain loop wrote different bytes\n", n,
                        kFormNames[form]);
                ok = false;
            }
        }
    }
    std::filesystem::remove_all(dir);
    SetFormatOptions(nullptr);

    auto goal = [&ok](double value, double limit) {
        if (value > limit) ok = false;
        return value <= limit ? "" : " MISS";
    };
    printf("report table of 4 series, CSV and clipboard, medians (ratios per repetition):\n");
    printf("%8s %-21s %8s %8s %8s %7s %7s %9s %9s %7s %8s\n", "rows", "date form", "floor ms", "loop ms",
           "export", "/loop", "/floor", "clip loop", "clipboard", "/loop", "table MiB");
    for (int si = 0; si < 3; si++) {
        for (int form = 0; form < 3; form++) {
            const Figures &f = figures[si][form];
            printf("%8u %-21s %8.1f %8.1f %8.1f %5.2fx%s %5.2fx%s %9.1f %9.1f %5.2fx%s %8.2f%s\n", sizes[si],
                   kFormNames[form], f.floor * 1000, f.plain * 1000, f.export_time * 1000, f.export_plain,
                   goal(f.export_plain, 1.5), f.export_floor, goal(f.export_floor, 3), f.clip_plain * 1000,
                   f.clipboard * 1000, f.clip_ratio, goal(f.clip_ratio, 1.5), f.mib, goal(f.mib, 64));
        }
    }
    printf("goals: export <= 1.5x loop and <= 3x floor, clipboard <= 1.5x loop, table < 64 MiB\n");
    printf("growth of the export 100k -> 1M -> 4M (linear: 10, 4):\n");
    for (int form = 0; form < 3; form++)
        printf("  %-21s %5.1f %5.1f   (loop %5.1f %5.1f)\n", kFormNames[form],
               figures[1][form].export_time / figures[0][form].export_time,
               figures[2][form].export_time / figures[1][form].export_time,
               figures[1][form].plain / figures[0][form].plain, figures[2][form].plain / figures[1][form].plain);
    printf("%s\n", ok ? "all goals met" : "GOAL MISSED");
    return ok ? 0 : 1;
}
