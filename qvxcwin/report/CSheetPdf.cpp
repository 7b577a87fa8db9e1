// The writer's flow, its page and text primitives, and the sections other
// than tables (CSheetPdfTables.cpp).
#include "qvxcwin/report/CSheetPdf.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <wx/image.h>
#include <wx/mstream.h>

#include "common/err.h"
#include "common/file.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/logdata/LocalCalendar.h"
#include "qvxcwin/report/ReportEnvironment.h"
#include "qvxcwin/report/ReportGraphRenderer.h"
#include "qvxcwin/report/ReportSheet.h"
#include "qvxcwin/report/ReportText.h"

ReportGraphRenderer::~ReportGraphRenderer() = default;

namespace {

constexpr size_t kLineMax = 255;
// Rendered at two pixels per point: FitPicture brings 1030 x 400 pixels into the box of 515 as 515
// x 200 points.
constexpr int kGraphWidth = 1030;
constexpr int kGraphHeight = 400;
constexpr float kGraphBox = 515;
constexpr float kLogoBox = 100;
constexpr float kTitleSize = 16;

// Asks fontconfig first and tries the fixed path only when that yields nothing. An empty result is
// allowed: BeginDocument then takes a standard PDF font.
std::string FontFile(const char *pattern, const char *debian_path) {
    std::string file;
    if (FcInit()) {
        FcPattern *p = FcNameParse(reinterpret_cast<const FcChar8 *>(pattern));
        if (p != nullptr) {
            // FcFontMatch expects both substitutions to have been made on the pattern, the
            // configured ones first and then the defaults.
            FcConfigSubstitute(nullptr, p, FcMatchPattern);
            FcDefaultSubstitute(p);
            FcResult result = FcResultNoMatch;
            FcPattern *match = FcFontMatch(nullptr, p, &result);
            FcChar8 *family = nullptr;
            FcChar8 *path = nullptr;
            // A substitute of another family may not cover CP1250.
            if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
                std::strcmp(reinterpret_cast<const char *>(family), "DejaVu Sans") == 0 &&
                FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
                file = reinterpret_cast<const char *>(path);
            // family and path point into match, so the name had to be copied into file before the
            // pattern is destroyed.
            if (match != nullptr) FcPatternDestroy(match);
            FcPatternDestroy(p);
        }
    }
    if (file.empty() && access(debian_path, R_OK) == 0) file = debian_path;
    return file;
}

// The case of the letters does not matter, so "LOGO.JPG" passes, but "logo.jpeg" does not.
bool EndsWithJpg(const std::string &path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    // The cast to unsigned char is needed because tolower is undefined for the negative values
    // that bytes above 127 can have.
    for (char &c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".jpg";
}

// The size of a picture fitted into a square box, in points.
PdfRect FitPicture(const PdfImage &image, float box) {
    // Pictures are only made smaller, never larger, and keep their proportions: in a box of 100,
    // 200 x 50 becomes 100 x 25 and 80 x 40 stays. A picture without width or height gives an
    // empty rectangle.
    float w = static_cast<float>(image.width);
    float h = static_cast<float>(image.height);
    if (w <= 0 || h <= 0) return {};
    float scale = std::min(w > box ? box / w : 1.0f, h > box ? box / h : 1.0f);
    return {0, 0, w * scale, h * scale};
}

// Lines of a text cut at "\n", each at most 255 bytes, CR turned into a
// blank and trailing blanks removed.
std::vector<std::string> TextLines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        // What goes past the limit is dropped, not carried over to another line. The cut comes
        // before the trimming, so "a \r" ends up as "a".
        std::string line = text.substr(start, std::min((end == std::string::npos ? text.size() : end) - start, kLineMax));
        std::replace(line.begin(), line.end(), '\r', ' ');
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(std::move(line));
        // There is at least one line, even for an empty text, and a final "\n" adds an empty one:
        // "a\n" gives two lines, which MeasureTitle counts as two.
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

int64_t NowSeconds() { return GetClock().WallMs() / 1000; }

}  // namespace

ReportFontFiles FindReportFonts() {
    return {FontFile("DejaVu Sans:style=Book", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
            FontFile("DejaVu Sans:style=Bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")};
}

std::string FormatReportTime(int64_t time) {
    // One calendar for each thread, so calls from several threads share no state here.
    thread_local LocalCalendar calendar;
    struct tm tm;
    if (!calendar.Fields(time, &tm)) return "??\?\?-\?\?-\?\? \?\?:\?\?:\?\?";
    // Large enough for any field values: six ints of at most 11 characters, five separators and
    // the final zero make 72.
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

CSheetPdf::CSheetPdf() {
    ReportEnvironment &env = GetReportEnvironment();
    LogDataOptions options = env.Options();
    m_decimal = options.decimal_separator;
    m_imagesFolder = env.ImagesFolder();
    m_renderer = env.GraphRenderer();
    m_fontFiles = FindReportFonts();
}

CSheetPdf::~CSheetPdf() { EndDocument(); }

int CSheetPdf::Write(cfg_tree_t *tree, const char *path) {
    m_tree = tree;
    cfg_node_t *sheet = GetSheetNode(tree);
    // The constructor does not set m_data, so it has to be there before Write is called; without
    // it, or without a sheet node, no file is begun.
    if (sheet == nullptr || m_data == nullptr) return ERR_INTERNAL;
    LoadSettings(sheet);
    return Generate(path);
}

void CSheetPdf::LoadSettings(cfg_node_t *sheet) {
    const int64_t now = NowSeconds();
    // Read as unsigned into 64 bits, so that the marker 4294967295 stays a positive number and
    // does not turn into -1.
    int64_t from = cfg_node_get_uint(sheet, "time_from", 0);
    int64_t to = cfg_node_get_uint(sheet, "time_to", static_cast<uint32_t>(now));
    m_preset = cfg_node_get_int(sheet, "time_span", 0);
    // 4294967295 stands for the first (last) sample of the data.
    if (from == 0xFFFFFFFFll) qdm_first_time(m_data, nullptr, &from);
    if (to == 0xFFFFFFFFll) qdm_last_time(m_data, nullptr, &to);
    if (m_data->GetPresetRange(m_preset, from, to, &m_from, &m_to, now) != 0) return;
    // A missing key leaves the optional untouched, so absent and empty differ: without a title
    // DrawTitle does nothing, with an empty one it still paints a band one line high.
    auto copy = [sheet](const char *key, std::optional<std::string> *out) {
        if (const char *v = cfg_node_get(sheet, key)) *out = v;
    };
    copy("header_notes", &m_headerNotes);
    copy("footer_notes", &m_footerNotes);
    copy("title", &m_title);
    // The defaults apply to a sheet that lacks the keys: statistics, logo and alarms are on,
    // database measurements and the list of alarm periods are off.
    m_varDb = cfg_node_get_uint(sheet, "var_db", 0) != 0;
    m_varStatistics = cfg_node_get_uint(sheet, "var_statistics", 1) != 0;
    CollectReportSeries(sheet);
    CollectGraphs(sheet);
    CollectAlarmSeries();
    m_logoEnable = cfg_node_get_int(sheet, "logo_enable", 1) != 0;
    copy("logo_file_name", &m_logoFile);
    m_alarmsEnable = cfg_node_get_int(sheet, "alarms_enable", 1) != 0;
    m_alarmsList = cfg_node_get_int(sheet, "alarms_list", 0) != 0;
}

bool CSheetPdf::BeginDocument(const char *path) {
    // Clears what an earlier report left behind and sets both fonts to -1. The check further down
    // relies on that: when Begin fails, no font is loaded and they are still negative.
    EndDocument();
    m_start = GetClock().MonotonicMs() / 1000;
    // Pages go straight into the file beside path: a long report is never
    // held whole in memory.
    m_beginError = file_atomic_begin(&m_file, path, 0);
    if (m_beginError != 0) return false;
    m_pdf = std::make_unique<PdfWriter>(kPageWidth, kPageHeight);
    auto load = [this](const std::string &file, const char *base) {
        // An empty name goes to the standard font without a word. The message is kept for a font
        // file that was refused while the writer itself reports no error, so a failed write is not
        // blamed on the font.
        const int font = file.empty() ? -1 : m_pdf->LoadTrueType(file);
        if (font >= 0) return font;
        // A damaged font in the user's folder is what fontconfig offers
        // under DejaVu's name: the report goes on as without DejaVu.
        if (!file.empty() && m_pdf->Error() == 0)
            fprintf(stderr, "logger: the report font %s cannot be read or is damaged: %s takes its place\n",
                    file.c_str(), base);
        return m_pdf->StandardFont(base);
    };
    if (m_pdf->Begin(m_file.fd)) {
        m_regular = load(m_fontFiles.regular, "Helvetica");
        m_bold = load(m_fontFiles.bold, "Helvetica-Bold");
    }
    // A page is added only once both fonts are there. The error has to be read before EndDocument,
    // which destroys the writer.
    if (m_regular < 0 || m_bold < 0 || !AddPage()) {
        m_beginError = m_pdf->Error() != 0 ? m_pdf->Error() : ERR_INTERNAL;
        EndDocument();
        return false;
    }
    // Without a title m_belowTitle keeps this value, and the minimum taken in Generate then
    // follows the logo alone.
    m_belowLogo = m_belowTitle = kTop;
    return true;
}

// Runs before a report, after it and from the destructor, often with nothing open, so each step
// has to bear being repeated. The logo was added to the writer that is dropped here and goes with
// it.
void CSheetPdf::EndDocument() {
    file_atomic_abort(&m_file);
    m_pdf.reset();
    m_regular = m_bold = -1;
    m_logo.reset();
}

int CSheetPdf::Generate(const char *path) {
    if (!BeginDocument(path)) return m_beginError;
    if (m_alarmsEnable) {
        // The periods must be collected before their durations can be summed.
        CollectAlarmPeriods();
        SumAlarmDurations();
    }
    ComputeAllStatistics();
    // Title and logo are both measured before either is drawn: each is centred on the taller of
    // the two, and the title starts to the right of the logo.
    MeasureTitle();
    MeasureLogo();
    DrawLogo();
    DrawTitle();
    // y grows upwards in a PDF, so the smaller value is the lower edge, and the text starts 10
    // points below whichever of the two reaches further down.
    m_y = std::min(m_belowTitle, m_belowLogo) - 10;
    DrawBasicInfo();
    // The time is checked before each section. Once it is used up, the remaining sections are
    // skipped and a notice is drawn, but the file is still saved, so a slow report comes out
    // shortened rather than not at all.
    if (!IsOverBudget()) DrawGraphs();
    if (!IsOverBudget()) DrawAlarms();
    if (!IsOverBudget()) DrawStatistics();
    if (!IsOverBudget()) DrawMeasurements();
    if (!IsOverBudget()) DrawFooterNotes();
    if (IsOverBudget()) DrawBudgetExceeded();
    int rc = SaveDocument();
    EndDocument();
    return rc;
}

// Measured with the monotonic clock, so setting the system time during a report does not change
// its budget. Both times are cut to whole seconds.
bool CSheetPdf::IsOverBudget() const { return GetClock().MonotonicMs() / 1000 - m_start > kBudgetSeconds; }

// Text settings do not carry over to a new PDF page, so a caller that goes on writing has to set
// the font again. On failure m_pages and m_y stay as they were.
bool CSheetPdf::AddPage() {
    // A write that failed ends the report: nothing more would reach the file.
    if (!m_pdf->NewPage()) return false;
    m_pages++;
    m_y = kTop;
    return true;
}

// The choice is remembered for TextWidth and for setting the same font again after a page break.
void CSheetPdf::SetFont(bool bold, float size) {
    m_fontBold = bold;
    m_fontSize = size;
    m_pdf->SetFont(bold ? m_bold : m_regular, size);
}

float CSheetPdf::TextWidth(const std::string &text) {
    return m_pdf->TextWidth(m_fontBold ? m_bold : m_regular, m_fontSize, text);
}

void CSheetPdf::FillRect(float x, float y, float width, float height, float r, float g, float b) {
    m_pdf->SetFillRgb(r, g, b);
    m_pdf->FillRect(x, y, width, height);
}

void CSheetPdf::DrawTextLines(float left, float right, float size, bool centred, const std::string &text) {
    if (text.empty()) return;
    const std::vector<std::string> lines = TextLines(text);
    float x = left;
    if (centred) {
        float widest = 0;
        for (const std::string &line : lines) widest = std::max(widest, TextWidth(line));
        // The block is centred by its widest line and all lines start at the same x. Between 100
        // and 500, a widest line of 200 starts at 200; one wider than the space starts at left.
        x = std::max(left, (left + right - widest) / 2);
    }
    for (const std::string &line : lines) {
        // Notes longer than the page go on on the next one.
        if (!centred && m_y < kBottom && AddPage()) SetFont(m_fontBold, m_fontSize);
        // A line moves m_y down by its size before the text and by a third of it after: 16 takes
        // 16 + 5.33 = 21.33 points. MeasureTitle counts with the same step and has to change
        // together with it.
        m_y -= size;
        m_pdf->BeginText();
        m_pdf->TextOut(x, m_y, line);
        m_pdf->EndText();
        m_y -= size / 3;
        m_lastText = line;
    }
}

void CSheetPdf::MeasureTitle() {
    m_titleHeight = 0;
    if (m_title) m_titleHeight = static_cast<float>(TextLines(*m_title).size()) * (kTitleSize + kTitleSize / 3);
}

void CSheetPdf::MeasureLogo() {
    // Every early return below leaves the sizes at zero, and DrawLogo and DrawTitle then lay the
    // page out without a logo.
    m_logoWidth = m_logoHeight = 0;
    if (!m_logoEnable || !m_logoFile) return;
    const std::string path = m_imagesFolder + "/" + *m_logoFile;
    // The sheet's name is CP1250; the file system's names are UTF-8.
    const wxString local = wxString(m_logoFile->c_str(), wxCSConv("CP1250"));
    const std::string file = m_imagesFolder + "/" + std::string(local.utf8_str());
    if (!EndsWithJpg(path) || access(file.c_str(), R_OK) != 0) return;
    std::string bytes;
    const int rc = file_read_all(file.c_str(), &bytes, kMaxJpegFileBytes);
    if (rc == ERR_FILE_TOO_LARGE) {
        fprintf(stderr, "logger: the logo %s is larger than %zu MB: the report is made without it\n", file.c_str(),
                kMaxJpegFileBytes >> 20);
        return;
    }
    if (rc != 0) return;
    m_logo = m_pdf->AddJpeg(bytes);
    if (!m_logo) {
        // When the writer itself has failed, the picture is not to blame, so no message is printed
        // about it.
        if (m_pdf->Error() != 0) return;
        fprintf(stderr, "logger: the logo %s is no JPEG picture or is damaged: the report is made without it\n",
                file.c_str());
        return;
    }
    PdfRect size = FitPicture(*m_logo, kLogoBox);
    m_logoWidth = size.width;
    m_logoHeight = size.height;
}

void CSheetPdf::DrawLogo() {
    // Both blocks are centred on the taller height. With a logo of 100 and a title of 21.33, the
    // logo starts at kTop and the title at kTop - 50 + 10.67.
    const float h = std::max(m_logoHeight, m_titleHeight);
    if (m_logoEnable && m_logo && m_logoWidth > 0 && m_logoHeight > 0) {
        m_y = kTop - h / 2 + m_logoHeight / 2;
        m_logoRect = {kLeft, m_y - m_logoHeight, m_logoWidth, m_logoHeight};
        m_pdf->DrawImage(*m_logo, m_logoRect.x, m_logoRect.y, m_logoRect.width, m_logoRect.height);
        m_y -= m_logoHeight;
    }
    // Without a logo m_y still has the value AddPage gave it, so this is the top of the page.
    m_belowLogo = m_y;
}

void CSheetPdf::DrawTitle() {
    if (!m_title) return;
    const float h = std::max(m_logoHeight, m_titleHeight);
    const float left = m_logoWidth > 0 ? kLeft + m_logoWidth + 5 : kLeft;
    // A rectangle is given by its lower left corner, hence the height is taken off kTop. The band
    // starts 5 points to the right of the logo.
    m_titleBand = {left, kTop - h, kRight - left, h};
    FillRect(m_titleBand.x, m_titleBand.y, m_titleBand.width, m_titleBand.height, kGrey, kGrey, kGrey);
    // Text is drawn in the fill colour too, so it is set back to black after the grey band.
    m_pdf->SetFillRgb(0, 0, 0);
    m_y = kTop - h / 2 + m_titleHeight / 2;
    SetFont(true, kTitleSize);
    DrawTextLines(left, kRight, kTitleSize, true, *m_title);
    m_belowTitle = m_y;
}

void CSheetPdf::DrawBasicInfo() {
    SetFont(true, 10);
    DrawTextLines(kLeft, kRight, 10, false, ReportText(57663));
    auto line = [this](const std::string &text) {
        m_y -= 10;
        SetFont(false, 10);
        m_pdf->BeginText();
        m_pdf->TextOut(kLeft, m_y, text);
        m_pdf->EndText();
        m_lastText = text;
    };
    if (!IsOverBudget()) {
        line(FillText(ReportText(491), {FormatReportTime(m_from), FormatReportTime(m_to)}).substr(0, 127));
        m_y -= 3;
        line(FillText(ReportText(492), {FormatReportTime(NowSeconds())}).substr(0, 127));
        m_y -= 3;
    }
    if (!IsOverBudget()) {
        m_y -= 10;
        SetFont(false, 10);
        const LogDataOptions options = GetReportEnvironment().Options();
        qdb_entry_t *cursor = m_data->GetFirstEntry();
        while (qdb_entry_t *e = m_data->GetNextEntry(&cursor)) {
            // Only text entries describe the data here; the other types hold no header line to
            // print.
            if (e->type != QDM_TEXT) continue;
            std::string name;
            std::string value;
            m_data->ReadText(e, &name, &value);
            // Names are compared by their ending, so a start or stop time with something in front
            // of its name is left out as well.
            auto ends = [&name](const char *tail) {
                size_t n = std::strlen(tail);
                return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
            };
            if (ends("time_start") || ends("time_stop")) continue;
            if (!CLogData::FormatHeaderLine(&name, &value, options) || name.empty()) continue;
            // Each entry is written as a single line, so line breaks in the value become blanks
            // and carriage returns are removed.
            std::replace(value.begin(), value.end(), '\n', ' ');
            value.erase(std::remove(value.begin(), value.end(), '\r'), value.end());
            // Lines of a merged data set can run past the page: they go on
            // on a new one rather than below its edge.
            if (m_y < kBottom && AddPage()) SetFont(false, 10);
            m_pdf->BeginText();
            m_pdf->TextOut(kLeft, m_y, name + " " + value);
            m_pdf->EndText();
            m_lastText = name + " " + value;
            m_y -= 13;
        }
    }
    if (!IsOverBudget() && m_headerNotes && !m_headerNotes->empty()) {
        m_y -= 10;
        SetFont(false, 10);
        DrawTextLines(kLeft, kRight, 10, false, *m_headerNotes);
    }
}

void CSheetPdf::DrawGraphs() {
    for (const ReportGraph &graph : m_graphs) {
        // A graph takes 10 points of space and 200 of height, so one begun at 240 ends at 30; from
        // lower down it goes to a new page.
        if (m_y < 240 && !AddPage()) return;
        DrawGraph(graph);
        if (IsOverBudget()) return;
    }
}

void CSheetPdf::DrawGraph(const ReportGraph &graph) {
    m_y -= 10;
    std::vector<std::string> names;
    for (const ReportGraphSeries &s : graph) {
        qdb_entry_t *e = m_data->FindEntry(s.type, s.name.c_str());
        int64_t first = -1;
        int64_t last = -1;
        if (e == nullptr || qdm_first_time(m_data, e, &first) != 0 || qdm_last_time(m_data, e, &last) != 0) continue;
        // Keeps a series whose samples overlap the report's range. For 100 to 200, samples from
        // 150 to 300 are kept and those from 210 to 300 are not; a first time still below 0 counts
        // as no samples.
        if (first >= 0 && last >= m_from && first <= m_to) names.push_back(s.name);
    }
    if (names.empty() || m_renderer == nullptr) return;
    // A range of a single moment would give a time axis without length, so it is widened by 60
    // seconds into the past.
    const int64_t from = m_from == m_to ? m_from - 60 : m_from;
    wxImage picture =
        m_renderer->Render(*m_data, names, from, m_to, wxSize(kGraphWidth, kGraphHeight), m_counted);
    if (!picture.IsOk()) return;
    // The JPEG stays in memory: no temporary file.
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) wxImage::AddHandler(new wxJPEGHandler);
    picture.SetOption(wxIMAGE_OPTION_QUALITY, 100);
    wxMemoryOutputStream jpeg;
    if (!picture.SaveFile(jpeg, wxBITMAP_TYPE_JPEG)) return;
    std::string bytes(jpeg.GetSize(), '\0');
    jpeg.CopyTo(bytes.data(), bytes.size());
    const std::optional<PdfImage> image = m_pdf->AddJpeg(bytes);
    // A graph that cannot be placed is left out and the report goes on; only the 10 points of
    // space above it are used up.
    if (!image) return;
    PdfRect size = FitPicture(*image, kGraphBox);
    PdfRect placed{kLeft, m_y - size.height, size.width, size.height};
    m_pdf->DrawImage(*image, placed.x, placed.y, placed.width, placed.height);
    m_graphRects.push_back(placed);
    m_y -= size.height;
}

void CSheetPdf::DrawFooterNotes() {
    if (!m_footerNotes || m_footerNotes->empty()) return;
    m_y -= 10;
    SetFont(false, 10);
    DrawTextLines(kLeft, kRight, 10, false, *m_footerNotes);
}

void CSheetPdf::DrawBudgetExceeded() {
    // The notice needs 10 points of space and up to two lines of 13.33, about 37 in all, which
    // fits above the bottom when it starts at 60 or higher.
    if (m_y < 60 && !AddPage()) return;
    m_y -= 10;
    m_pdf->SetFillRgb(1, 0, 0);
    SetFont(false, 10);
    DrawTextLines(kLeft, kRight, 10, false, ReportText(488));
    // Where the measurements table stopped: the times its rows cover.
    if (m_measurementsCut)
        DrawTextLines(kLeft, kRight, 10, false,
                      ReportText(487) + " " +
                          FillText(ReportText(491), {FormatReportTime(m_measurementsFirst),
                                                     FormatReportTime(m_measurementsLast)}));
    m_pdf->SetFillRgb(1, 1, 1);
}

int CSheetPdf::SaveDocument() {
    if (m_pdf == nullptr) return ERR_INTERNAL;
    // Finish completes the PDF, and only then is the file committed to its path. After a failed
    // write it is aborted instead, so an incomplete report does not take that place.
    const int rc = m_pdf->Finish();
    if (rc != 0) {
        file_atomic_abort(&m_file);
        return rc;
    }
    return file_atomic_commit(&m_file);
}
