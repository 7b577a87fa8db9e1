// The PDF report's table of recorded measurements: two series of N samples
// at the same instants (N rows of a time and two values) written by the
// report writer, as a ratio against a bare libharu loop that writes the same
// cells on the same pages with the same embedded fonts and the same
// durability (a file synced to disk). Goals: the ratio stays flat from 10k
// to 100k rows and the time per row does not grow with the rows (the rows
// are merged in linear time).
//
// The writer's 10-second budget reads a clock that stands still here, so
// that the whole table is written at both sizes.
#include <fcntl.h>
#include <hpdf.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/report/CSheetPdf.h"
#include "qvxcwin/report/ReportSheet.h"

namespace {

constexpr uint32_t kStart = 1700000000u;
constexpr const char *kDescriptor = "x3.1|\xb0" "C|888.8|6|4|f830|157c|7fff|7";

class StillClock : public Clock {
public:
    int64_t wall_ms = 0;
    int64_t WallMs() const override { return wall_ms; }
    int64_t MonotonicMs() const override { return 0; }
    void Sleep(uint32_t) override {}
};

double Seconds(const std::function<void()> &fn) {
    auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Sync(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

void NoError(HPDF_STATUS, HPDF_STATUS, void *) {}

// The same cells by hand: header band, a row per instant with its grey
// band on odd rows, a new page below 40 points.
void BareLoop(const std::vector<uint32_t> &times, const std::vector<int> &a, const std::vector<int> &b,
              const ReportFontFiles &fonts, const std::string &path) {
    HPDF_Doc doc = HPDF_New(NoError, nullptr);
    HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
    HPDF_Font regular = HPDF_GetFont(doc, HPDF_LoadTTFontFromFile(doc, fonts.regular.c_str(), HPDF_TRUE), "CP1250");
    HPDF_Font bold = HPDF_GetFont(doc, HPDF_LoadTTFontFromFile(doc, fonts.bold.c_str(), HPDF_TRUE), "CP1250");
    HPDF_Page page = nullptr;
    float y = 0;
    auto header = [&] {
        HPDF_Page_SetRGBFill(page, 0, 0.48828125f, 0.73828125f);
        HPDF_Page_Rectangle(page, 40, y - 10, 105 + 60 + 60, 10);
        HPDF_Page_Fill(page);
        HPDF_Page_SetRGBFill(page, 1, 1, 1);
        HPDF_Page_SetFontAndSize(page, bold, 8);
        HPDF_Page_BeginText(page);
        HPDF_Page_TextOut(page, 41, y - 8, "Czas");
        HPDF_Page_TextOut(page, 146, y - 8, "a");
        HPDF_Page_TextOut(page, 206, y - 8, "b");
        HPDF_Page_EndText(page);
        HPDF_Page_SetRGBFill(page, 0, 0, 0);
        y -= 8;
    };
    auto new_page = [&] {
        page = HPDF_AddPage(doc);
        HPDF_Page_SetWidth(page, 595);
        HPDF_Page_SetHeight(page, 841);
        y = 801;
        header();
    };
    new_page();
    char time_text[64];
    char va[32];
    char vb[32];
    for (size_t i = 0; i < times.size(); i++) {
        if (y < 40) new_page();
        const time_t t = times[i];
        struct tm tm;
        localtime_r(&t, &tm);
        std::snprintf(time_text, sizeof time_text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        std::snprintf(va, sizeof va, "%d,%d\xb0" "C", a[i] / 10, a[i] % 10);
        std::snprintf(vb, sizeof vb, "%d,%d\xb0" "C", b[i] / 10, b[i] % 10);
        y -= 10;
        HPDF_Page_SetFontAndSize(page, regular, 8);
        if (i % 2 == 1) {
            HPDF_Page_SetRGBFill(page, 0.95703125f, 0.95703125f, 0.95703125f);
            HPDF_Page_Rectangle(page, 40, y - 1, 105, 9);
            HPDF_Page_Fill(page);
            HPDF_Page_Rectangle(page, 145, y - 1, 60, 9);
            HPDF_Page_Fill(page);
            HPDF_Page_Rectangle(page, 205, y - 1, 60, 9);
            HPDF_Page_Fill(page);
        }
        HPDF_Page_SetRGBFill(page, 0, 0, 0);
        HPDF_Page_BeginText(page);
        HPDF_Page_TextOut(page, 40, y, time_text);
        HPDF_Page_TextOut(page, 145, y, va);
        HPDF_Page_TextOut(page, 205, y, vb);
        HPDF_Page_EndText(page);
    }
    HPDF_SaveToFile(doc, path.c_str());
    HPDF_Free(doc);
    Sync(path);
}

}  // namespace

int main() {
    StillClock clock;
    SetClock(&clock);
    char folder_template[] = "/tmp/pdfreport_bench.XXXXXX";
    if (mkdtemp(folder_template) == nullptr) return 1;
    const std::string folder = folder_template;
    const ReportFontFiles fonts = FindReportFonts();
    if (fonts.regular.empty() || fonts.bold.empty()) {
        std::fprintf(stderr, "DejaVu Sans is not installed\n");
        return 1;
    }
    std::printf("%8s %12s %12s %8s %14s\n", "rows", "report s", "bare s", "ratio", "report us/row");
    std::fflush(stdout);
    double first_per_row = 0;
    for (size_t n : {size_t{10000}, size_t{100000}}) {
        CLogDataNoFile log;
        log.OpenNoFile();
        std::vector<uint32_t> times(n);
        std::vector<int> a(n);
        std::vector<int> b(n);
        qdb_entry_t *ca = nullptr;
        qdb_entry_t *cb = nullptr;
        for (size_t i = 0; i < n; i++) {
            times[i] = kStart + static_cast<uint32_t>(i) * 60;
            a[i] = 200 + static_cast<int>(i % 50);
            b[i] = 300 + static_cast<int>(i % 70);
            log.AppendRecord(&ca, "a", kDescriptor, {times[i], static_cast<uint32_t>(a[i])});
            log.AppendRecord(&cb, "b", kDescriptor, {times[i], static_cast<uint32_t>(b[i])});
        }
        // The report is made an hour after the last sample.
        clock.wall_ms = (int64_t{times.back()} + 3600) * 1000;
        cfg_tree_t tree;
        cfg_init(&tree);
        cfg_parse(&tree,
                  "/sheet/1\nvar_db 1\nvar_statistics 0\nalarms_enable 0\nlogo_enable 0\n"
                  "/sheet/1/var/1\nvar_name a\nvar_pos 0\n/sheet/1/var/2\nvar_name b\nvar_pos 1\n");
        const int reps = n <= 10000 ? 5 : 3;
        std::vector<double> report;
        std::vector<double> bare;
        std::vector<double> ratios;
        for (int r = 0; r < reps; r++) {
            const double base = Seconds([&] { BareLoop(times, a, b, fonts, folder + "/bare.pdf"); });
            const double own = Seconds([&] {
                CSheetPdf pdf;
                pdf.m_data = &log;
                if (pdf.Write(&tree, (folder + "/report.pdf").c_str()) != 0) std::fprintf(stderr, "write failed\n");
            });
            bare.push_back(base);
            report.push_back(own);
            ratios.push_back(own / base);
        }
        cfg_free(&tree);
        const double per_row = Median(report) / static_cast<double>(n) * 1e6;
        if (first_per_row == 0) first_per_row = per_row;
        // Both files hold the same pages: their sizes show it.
        std::printf("%8zu %12.3f %12.3f %8.2f %14.2f   (%ju / %ju bytes)\n", n, Median(report), Median(bare),
                    Median(ratios), per_row, std::filesystem::file_size(folder + "/report.pdf"),
                    std::filesystem::file_size(folder + "/bare.pdf"));
    }
    std::filesystem::remove_all(folder);
    SetClock(nullptr);
    return 0;
}
