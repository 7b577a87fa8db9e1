// The PDF report, with the program's real clock and its 10-second budget.
//
// 1. The default sheet (basic information, the graph of the series, the
//    statistics table) over 4 series of N records, N = 100k, 1M and 4M,
//    against a baseline doing the same work and no more in the same run:
//    one pass over the records' stored bytes in memory, not through the
//    data set's reader (decode, validity, sum, minimum, maximum, the MKT's
//    exponential once per distinct value and the graph's pixel columns),
//    the columns drawn into a 1030 x 400 bitmap and encoded as JPEG, and a
//    bare libharu document with that picture and the statistics rows,
//    saved and synced the same way. Its fonts are cut by HarfBuzz to the
//    characters it writes before libharu embeds them, as the report embeds
//    subsets: libharu reading and embedding whole fonts would make the
//    baseline slower than the report and its ratio say little.
//    Goals: within 2x the baseline; the peak memory the report adds at
//    most the opened data's bytes plus a page (kPageMiB: its graph bitmap,
//    the JPEG and the embedded fonts).
// 2. The measurements table of 4 series x 4M rows: it finishes within the
//    budget or says where it stopped (the peak memory it adds is printed);
//    the table of 2 series against a bare
//    libharu loop writing the same cells on the same pages at 10k and 100k
//    rows (its fonts cut the same way), its time per row flat.
// The growth 100k -> 1M -> 4M is printed (linear: 10, 4). Exits 1 when a
// goal is missed. Needs a display (run under xvfb-run).
#include <fcntl.h>
#include <harfbuzz/hb-subset.h>
#include <hpdf.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/strconv.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include "bench/bench_records.h"
#include "bench/bench_timing.h"
#include "common/file.h"
#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/report/CSheetPdf.h"
#include "qvxcwin/report/PainterGraphRenderer.h"
#include "qvxcwin/report/ReportSheet.h"

namespace {

constexpr const char *kDescriptor = "x3.1|\xb0" "C|888.8|6|4|f830|157c|7fff|7";
constexpr int kSeries = 4;
constexpr double kPageMiB = 8;

void NoError(HPDF_STATUS, HPDF_STATUS, void *) {}

long status_kib(const char *key) {
    std::ifstream in("/proc/self/status");
    std::string word;
    while (in >> word) {
        if (word == key) {
            long kib = 0;
            in >> kib;
            return kib;
        }
        std::getline(in, word);
    }
    return 0;
}

// Freed memory goes back to the system, and the peak resident size starts
// again from the current one.
void reset_peak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Saved through the same atomic write as the report (fsync, rename).
void save_synced(HPDF_Doc doc, const std::string &path) {
    HPDF_SaveToStream(doc);
    HPDF_ResetStream(doc);
    std::vector<HPDF_BYTE> bytes(HPDF_GetStreamSize(doc));
    HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
    HPDF_ReadFromStream(doc, bytes.data(), &size);
    if (file_write_atomic(path.c_str(), bytes.data(), size, 0) != 0) exit(1);
}

// A font cut to the glyphs of the given 8-bit (CP1250) texts, written to
// out and embedded by libharu; its name in the document.
const char *subset_font(HPDF_Doc doc, const std::string &font, const std::string &texts, const std::string &out) {
    hb_blob_t *blob = hb_blob_create_from_file_or_fail(font.c_str());
    if (blob == nullptr) exit(1);
    hb_face_t *face = hb_face_create(blob, 0);
    hb_subset_input_t *input = hb_subset_input_create_or_fail();
    hb_set_t *unicodes = hb_subset_input_unicode_set(input);
    const wxString wide(texts.data(), wxCSConv(wxFONTENCODING_CP1250), texts.size());
    for (wxUniChar c : wide) hb_set_add(unicodes, c.GetValue());
    hb_face_t *cut = hb_subset_or_fail(face, input);
    if (cut == nullptr) exit(1);
    hb_blob_t *bytes = hb_face_reference_blob(cut);
    unsigned size = 0;
    const char *data = hb_blob_get_data(bytes, &size);
    std::ofstream(out, std::ios::binary).write(data, size);
    hb_blob_destroy(bytes);
    hb_face_destroy(cut);
    hb_subset_input_destroy(input);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    const char *name = HPDF_LoadTTFontFromFile(doc, out.c_str(), HPDF_TRUE);
    if (name == nullptr) {
        std::fprintf(stderr, "libharu cannot load the cut %s\n", font.c_str());
        exit(1);
    }
    return name;
}

// The regular and bold fonts cut to the texts, in the document.
std::pair<HPDF_Font, HPDF_Font> subset_fonts(HPDF_Doc doc, const ReportFontFiles &fonts, const std::string &regular,
                                             const std::string &bold, const std::string &folder) {
    return {HPDF_GetFont(doc, subset_font(doc, fonts.regular, regular, folder + "/regular.ttf"), "CP1250"),
            HPDF_GetFont(doc, subset_font(doc, fonts.bold, bold, folder + "/bold.ttf"), "CP1250")};
}

// Each series' records as stored, kept beside the data set.
std::vector<std::vector<uint8_t>> g_stored;

std::unique_ptr<CLogDataNoFile> make_log(size_t n, int series, uint32_t start, uint32_t step) {
    g_stored.clear();
    auto log = std::make_unique<CLogDataNoFile>();
    log->OpenNoFile();
    log->WriteText("type", "%s", "QELTRO TQ205");
    log->WriteText("sn", "%s", "1");
    std::vector<qdm_cell_t> cells(n);
    for (int k = 0; k < series; k++) {
        for (size_t i = 0; i < n; i++) {
            const int v = i % 5000 == 4999 ? 0x7fff : 200 + static_cast<int>(80 * std::sin(i / 700.0 + k));
            cells[i] = {start + static_cast<uint32_t>(i) * step, static_cast<uint32_t>(static_cast<uint16_t>(v))};
        }
        qdb_entry_t *e = nullptr;
        const std::string name = std::string("t") + static_cast<char>('1' + k);
        log->Check(qdb_entry_open(log.get(), &e, QDM_RECORDS, name.c_str(), kDescriptor, 1, 6));
        log->Check(qdm_record_append_cells(log.get(), e, cells.data(), cells.size()));
        g_stored.push_back(stored_bytes(cells));
    }
    return log;
}

// The default sheet's work done by hand.
void default_baseline(const std::vector<std::vector<uint8_t>> &stored, const ReportFontFiles &fonts,
                      const std::string &folder, const std::string &path, double *sink) {
    const wxSize size(1030, 400);
    std::vector<std::vector<int>> lo(kSeries, std::vector<int>(size.x, INT32_MAX)), hi = lo;
    std::vector<std::string> rows;
    int64_t first = -1, last = -1;
    for (int k = 0; k < kSeries; k++) {
        const std::string name = std::string("t") + static_cast<char>('1' + k);
        const std::vector<uint8_t> &raw = stored[static_cast<size_t>(k)];
        if (raw.size() < 6) exit(1);
        first = qdm_time(stored_record(raw.data()).time);
        last = qdm_time(stored_record(raw.data() + raw.size() - 6).time);
        const int64_t span = std::max<int64_t>(1, last - first);
        RecordStats stats;
        for_each_stored(raw, [&](const qdm_cell_t &c) {
            const int v = static_cast<int16_t>(c.value);
            if (v == 0x7fff) return;
            stats.Add(c.value, v);
            const auto x = static_cast<size_t>((qdm_time(c.time) - first) * (size.x - 1) / span);
            lo[k][x] = std::min(lo[k][x], v);
            hi[k][x] = std::max(hi[k][x], v);
        });
        const double mkt = stats.Mkt();
        char row[160];
        std::snprintf(row, sizeof row, "%s %.1f %.1f %.1f %.1f", name.c_str(), stats.minimum / 10.0,
                      stats.maximum / 10.0, static_cast<double>(stats.sum) / static_cast<double>(stats.count) / 10.0,
                      mkt);
        rows.push_back(row);
        *sink += mkt;
    }
    wxBitmap bitmap(size, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        for (int k = 0; k < kSeries; k++) {
            dc.SetPen(wxPen(wxColour(40 * k, 80, 200 - 40 * k), 1));
            int py = -1;
            for (int x = 0; x < size.x; x++) {
                if (lo[k][x] == INT32_MAX) continue;
                const int y1 = 390 - (lo[k][x] + 200) * 380 / 1100, y2 = 390 - (hi[k][x] + 200) * 380 / 1100;
                if (py >= 0) dc.DrawLine(x - 1, py, x, y1);
                dc.DrawLine(x, y1, x, y2);
                py = y2;
            }
        }
    }
    wxImage image = bitmap.ConvertToImage();
    image.SetOption(wxIMAGE_OPTION_QUALITY, 100);
    wxMemoryOutputStream jpeg;
    image.SaveFile(jpeg, wxBITMAP_TYPE_JPEG);
    std::vector<HPDF_BYTE> bytes(jpeg.GetSize());
    jpeg.CopyTo(bytes.data(), bytes.size());

    HPDF_Doc doc = HPDF_New(NoError, nullptr);
    HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
    std::string used;
    for (const std::string &row : rows) used += row;
    const auto [regular, bold] = subset_fonts(doc, fonts, used, "Raport", folder);
    HPDF_Page page = HPDF_AddPage(doc);
    HPDF_Page_SetWidth(page, 595);
    HPDF_Page_SetHeight(page, 841);
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, bold, 14);
    HPDF_Page_TextOut(page, 40, 790, "Raport");
    HPDF_Page_EndText(page);
    HPDF_Image picture = HPDF_LoadJpegImageFromMem(doc, bytes.data(), static_cast<HPDF_UINT>(bytes.size()));
    HPDF_Page_DrawImage(page, picture, 40, 500, 515, 200);
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, regular, 8);
    float y = 480;
    for (const std::string &row : rows) {
        HPDF_Page_TextOut(page, 40, y, row.c_str());
        y -= 10;
    }
    HPDF_Page_EndText(page);
    save_synced(doc, path);
    HPDF_Free(doc);
}

// The measurements table's cells by hand: header band, a row per instant
// with its grey band on odd rows, a new page below 40 points.
void table_baseline(const std::vector<uint32_t> &times, const std::vector<int> &a, const std::vector<int> &b,
                    const ReportFontFiles &fonts, const std::string &folder, const std::string &path) {
    HPDF_Doc doc = HPDF_New(NoError, nullptr);
    HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
    const auto [regular, bold] = subset_fonts(doc, fonts, "0123456789-:, \xb0" "C", "Czasab", folder);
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
    save_synced(doc, path);
    HPDF_Free(doc);
}

struct SheetFigures {
    size_t n = 0;
    size_t graphs = 0;
    double report = 0, base = 0, ratio = 0;
    double peak_mib = 0, data_mib = 0;
};

}  // namespace

int main(int argc, char **argv) {
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    wxImage::AddHandler(new wxJPEGHandler);
    char folder_template[] = "/tmp/pdfreport_bench.XXXXXX";
    if (mkdtemp(folder_template) == nullptr) return 1;
    const std::string folder = folder_template;
    const ReportFontFiles fonts = FindReportFonts();
    if (fonts.regular.empty() || fonts.bold.empty()) {
        std::fprintf(stderr, "DejaVu Sans is not installed\n");
        return 1;
    }
    bool ok = true;
    auto mark = [&ok](bool met) {
        ok = ok && met;
        return met ? "" : "  MISS";
    };
    PainterGraphRenderer renderer;
    const uint32_t now = static_cast<uint32_t>(time(nullptr));

    // 1. The default sheet.
    std::vector<SheetFigures> sheets;
    for (size_t n : {size_t{100000}, size_t{1000000}, size_t{4000000}}) {
        SheetFigures f;
        f.n = n;
        auto log = make_log(n, kSeries, now - static_cast<uint32_t>(n) * 10 - 3600, 10);
        f.data_mib = static_cast<double>(n) * kSeries * 6 / 1048576.0;
        cfg_tree_t tree;
        cfg_init(&tree);
        if (BuildDefaultSheet(1, *log, &tree) != 0) return 1;
        const int reps = n <= 100000 ? 5 : 3;
        std::vector<double> own, base, ratios, peaks;
        double sink = 0;
        for (int r = 0; r < reps; r++) {
            const double b = seconds([&] { default_baseline(g_stored, fonts, folder, folder + "/base.pdf", &sink); });
            reset_peak();
            const long rss = status_kib("VmRSS:");
            const double o = seconds([&] {
                CSheetPdf pdf;
                pdf.m_data = log.get();
                pdf.m_renderer = &renderer;
                if (pdf.Write(&tree, (folder + "/report.pdf").c_str()) != 0) exit(1);
                f.graphs = pdf.m_graphRects.size();
            });
            peaks.push_back((status_kib("VmHWM:") - rss) / 1024.0);
            own.push_back(o);
            base.push_back(b);
            ratios.push_back(o / b);
        }
        cfg_free(&tree);
        f.report = median(own);
        f.base = median(base);
        f.ratio = median(ratios);
        f.peak_mib = median(peaks);
        sheets.push_back(f);
    }
    std::printf("default sheet of %d series (basic information, graph, statistics), medians:\n", kSeries);
    std::printf("%9s %10s %10s %8s %14s %10s %7s\n", "records", "report s", "base s", "ratio", "peak +MiB", "data MiB",
                "graphs");
    for (const SheetFigures &f : sheets)
        std::printf("%9zu %10.3f %10.3f %7.2fx%s %9.1f%s %10.1f %7zu%s\n", f.n, f.report, f.base, f.ratio,
                    mark(f.ratio <= 2), f.peak_mib, mark(f.peak_mib <= f.data_mib + kPageMiB), f.data_mib, f.graphs,
                    mark(f.graphs > 0));
    std::printf("growth 100k -> 1M -> 4M (linear: 10, 4): %.1f %.1f  (baseline %.1f %.1f)\n",
                sheets[1].report / sheets[0].report, sheets[2].report / sheets[1].report,
                sheets[1].base / sheets[0].base, sheets[2].base / sheets[1].base);
    std::printf("goals: report <= 2x baseline; peak growth <= the opened data + a page (%.0f MiB)\n", kPageMiB);

    // 2. The measurements table: 4 x 4M rows within the budget or cut with
    // where it stopped.
    {
        auto log = make_log(4000000, kSeries, now - 4000000u - 3600, 1);
        cfg_tree_t tree;
        cfg_init(&tree);
        if (BuildDefaultSheet(1, *log, &tree) != 0) return 1;
        cfg_node_set_int(GetSheetNode(&tree), "var_db", 1);
        CSheetPdf pdf;
        pdf.m_data = log.get();
        pdf.m_renderer = &renderer;
        reset_peak();
        const long rss = status_kib("VmRSS:");
        const double t = seconds([&] {
            if (pdf.Write(&tree, (folder + "/table.pdf").c_str()) != 0) exit(1);
        });
        const double peak = (status_kib("VmHWM:") - rss) / 1024.0;
        cfg_free(&tree);
        // The budget is checked in whole seconds while the rows are drawn;
        // the pages made are saved after it.
        const bool within = pdf.m_measurementsCut || t <= CSheetPdf::kBudgetSeconds;
        const double data = 4000000.0 * kSeries * 6 / 1048576.0;
        std::printf("measurements table of %d x 4,000,000 rows: %.2f s, %s%s; peak +%.1f MiB%s (data %.1f MiB)\n",
                    kSeries, t,
                    pdf.m_measurementsCut ? ("cut by the budget, rows from " + FormatReportTime(pdf.m_measurementsFirst) +
                                             " to " + FormatReportTime(pdf.m_measurementsLast))
                                                .c_str()
                                          : "complete",
                    mark(within), peak, mark(peak <= data + kPageMiB), data);
    }

    // 3. The table against a bare loop.
    std::printf("%8s %12s %12s %8s %14s\n", "rows", "report s", "bare s", "ratio", "report us/row");
    double first_per_row = 0;
    for (size_t n : {size_t{10000}, size_t{100000}}) {
        const uint32_t start = now - static_cast<uint32_t>(n) * 60 - 3600;
        CLogDataNoFile log;
        log.OpenNoFile();
        std::vector<uint32_t> times(n);
        std::vector<int> a(n);
        std::vector<int> b(n);
        qdb_entry_t *ca = nullptr;
        qdb_entry_t *cb = nullptr;
        for (size_t i = 0; i < n; i++) {
            times[i] = start + static_cast<uint32_t>(i) * 60;
            a[i] = 200 + static_cast<int>(i % 50);
            b[i] = 300 + static_cast<int>(i % 70);
            log.AppendRecord(&ca, "a", kDescriptor, {times[i], static_cast<uint32_t>(a[i])});
            log.AppendRecord(&cb, "b", kDescriptor, {times[i], static_cast<uint32_t>(b[i])});
        }
        cfg_tree_t tree;
        cfg_init(&tree);
        cfg_parse(&tree,
                  "/sheet/1\nvar_db 1\nvar_statistics 0\nalarms_enable 0\nlogo_enable 0\n"
                  "/sheet/1/var/1\nvar_name a\nvar_pos 0\n/sheet/1/var/2\nvar_name b\nvar_pos 1\n");
        const int reps = n <= 10000 ? 5 : 3;
        std::vector<double> report, bare, ratios;
        for (int r = 0; r < reps; r++) {
            const double base = seconds([&] { table_baseline(times, a, b, fonts, folder, folder + "/bare.pdf"); });
            const double own = seconds([&] {
                CSheetPdf pdf;
                pdf.m_data = &log;
                if (pdf.Write(&tree, (folder + "/report.pdf").c_str()) != 0) exit(1);
            });
            bare.push_back(base);
            report.push_back(own);
            ratios.push_back(own / base);
        }
        cfg_free(&tree);
        const double per_row = median(report) / static_cast<double>(n) * 1e6;
        if (first_per_row == 0) first_per_row = per_row;
        std::printf("%8zu %12.3f %12.3f %7.2fx%s %14.2f%s   (%ju / %ju bytes)\n", n, median(report), median(bare),
                    median(ratios), mark(median(ratios) <= 1.5), per_row, mark(per_row <= first_per_row * 1.5),
                    std::filesystem::file_size(folder + "/report.pdf"), std::filesystem::file_size(folder + "/bare.pdf"));
    }
    std::printf("goals: the table within 1.5x the bare loop, its time per row flat (at most 1.5x that at 10k)\n");
    std::filesystem::remove_all(folder);
    std::printf("%s\n", ok ? "all goals met" : "GOAL MISSED");
    wxEntryCleanup();
    return ok ? 0 : 1;
}
