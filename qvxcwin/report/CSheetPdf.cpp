// The writer's flow, its page and text primitives, and the sections other
// than tables (CSheetPdfTables.cpp).
#include "qvxcwin/report/CSheetPdf.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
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
#include "qvxcwin/report/PdfPageDeflate.h"
#include "qvxcwin/report/ReportEnvironment.h"
#include "qvxcwin/report/ReportGraphRenderer.h"
#include "qvxcwin/report/ReportSheet.h"
#include "qvxcwin/report/ReportText.h"

ReportGraphRenderer::~ReportGraphRenderer() = default;

namespace {

constexpr size_t kLineMax = 255;
constexpr int kGraphWidth = 1030;
constexpr int kGraphHeight = 400;
constexpr float kGraphBox = 515;
constexpr float kLogoBox = 100;
constexpr float kTitleSize = 16;

// Every libharu result that matters is looked at where it is made.
void IgnoreError(HPDF_STATUS, HPDF_STATUS, void *) {}

std::string FontFile(const char *pattern, const char *debian_path) {
    std::string file;
    if (FcInit()) {
        FcPattern *p = FcNameParse(reinterpret_cast<const FcChar8 *>(pattern));
        if (p != nullptr) {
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
            if (match != nullptr) FcPatternDestroy(match);
            FcPatternDestroy(p);
        }
    }
    if (file.empty() && access(debian_path, R_OK) == 0) file = debian_path;
    return file;
}

bool EndsWithJpg(const std::string &path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char &c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".jpg";
}

// The size of a picture fitted into a square box, in points.
PdfRect FitPicture(HPDF_Image image, float box) {
    float w = static_cast<float>(HPDF_Image_GetWidth(image));
    float h = static_cast<float>(HPDF_Image_GetHeight(image));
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
        std::string line = text.substr(start, std::min((end == std::string::npos ? text.size() : end) - start, kLineMax));
        std::replace(line.begin(), line.end(), '\r', ' ');
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(std::move(line));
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
    thread_local LocalCalendar calendar;
    struct tm tm;
    if (!calendar.Fields(time, &tm)) return "??\?\?-\?\?-\?\? \?\?:\?\?:\?\?";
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
    if (sheet == nullptr || m_data == nullptr) return ERR_INTERNAL;
    LoadSettings(sheet);
    return Generate(path);
}

void CSheetPdf::LoadSettings(cfg_node_t *sheet) {
    const int64_t now = NowSeconds();
    int64_t from = cfg_node_get_uint(sheet, "time_from", 0);
    int64_t to = cfg_node_get_uint(sheet, "time_to", static_cast<uint32_t>(now));
    m_preset = cfg_node_get_int(sheet, "time_span", 0);
    // 4294967295 stands for the first (last) sample of the data.
    if (from == 0xFFFFFFFFll) qdm_first_time(m_data, nullptr, &from);
    if (to == 0xFFFFFFFFll) qdm_last_time(m_data, nullptr, &to);
    if (m_data->GetPresetRange(m_preset, from, to, &m_from, &m_to, now) != 0) return;
    auto copy = [sheet](const char *key, std::optional<std::string> *out) {
        if (const char *v = cfg_node_get(sheet, key)) *out = v;
    };
    copy("header_notes", &m_headerNotes);
    copy("footer_notes", &m_footerNotes);
    copy("title", &m_title);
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

bool CSheetPdf::BeginDocument() {
    m_start = GetClock().MonotonicMs() / 1000;
    m_doc = HPDF_New(IgnoreError, this);
    if (m_doc == nullptr) return false;
    HPDF_SetCompressionMode(m_doc, HPDF_COMP_ALL);
    auto load = [this](const std::string &file, const char *base) -> HPDF_Font {
        if (!file.empty()) {
            const char *name = HPDF_LoadTTFontFromFile(m_doc, file.c_str(), HPDF_TRUE);
            HPDF_Font font = name != nullptr ? HPDF_GetFont(m_doc, name, "CP1250") : nullptr;
            if (font != nullptr) return font;
            HPDF_ResetError(m_doc);
        }
        HPDF_Font font = HPDF_GetFont(m_doc, base, "CP1250");
        if (font == nullptr) HPDF_ResetError(m_doc);
        return font;
    };
    m_regular = load(m_fontFiles.regular, "Helvetica");
    m_bold = load(m_fontFiles.bold, "Helvetica-Bold");
    if (m_regular == nullptr || m_bold == nullptr || !AddPage()) {
        EndDocument();
        return false;
    }
    m_belowLogo = m_belowTitle = kTop;
    return true;
}

void CSheetPdf::EndDocument() {
    if (m_doc != nullptr) HPDF_Free(m_doc);
    m_doc = nullptr;
    m_page = nullptr;
    m_regular = m_bold = nullptr;
    m_logo = nullptr;
}

int CSheetPdf::Generate(const char *path) {
    if (!BeginDocument()) return ERR_INTERNAL;
    if (m_alarmsEnable) {
        CollectAlarmPeriods();
        SumAlarmDurations();
    }
    ComputeAllStatistics();
    MeasureTitle();
    MeasureLogo();
    DrawLogo();
    DrawTitle();
    m_y = std::min(m_belowTitle, m_belowLogo) - 10;
    DrawBasicInfo();
    if (!IsOverBudget()) DrawGraphs();
    if (!IsOverBudget()) DrawAlarms();
    if (!IsOverBudget()) DrawStatistics();
    if (!IsOverBudget()) DrawMeasurements();
    if (!IsOverBudget()) DrawFooterNotes();
    if (IsOverBudget()) DrawBudgetExceeded();
    int rc = SaveDocument(path);
    EndDocument();
    return rc;
}

bool CSheetPdf::IsOverBudget() const { return GetClock().MonotonicMs() / 1000 - m_start > kBudgetSeconds; }

bool CSheetPdf::AddPage() {
    // Nothing draws on a page once the next one is begun.
    if (m_page != nullptr) PdfDeflateFinishedPage(m_page);
    HPDF_Page page = HPDF_AddPage(m_doc);
    if (page == nullptr || HPDF_Page_SetWidth(page, kPageWidth) != HPDF_OK ||
        HPDF_Page_SetHeight(page, kPageHeight) != HPDF_OK) {
        HPDF_ResetError(m_doc);
        return false;
    }
    m_page = page;
    m_pages++;
    m_y = kTop;
    return true;
}

void CSheetPdf::SetFont(bool bold, float size) {
    m_fontBold = bold;
    m_fontSize = size;
    HPDF_Page_SetFontAndSize(m_page, bold ? m_bold : m_regular, size);
}

float CSheetPdf::TextWidth(const std::string &text) { return HPDF_Page_TextWidth(m_page, text.c_str()); }

void CSheetPdf::FillRect(float x, float y, float width, float height, float r, float g, float b) {
    HPDF_Page_SetRGBFill(m_page, r, g, b);
    HPDF_Page_Rectangle(m_page, x, y, width, height);
    HPDF_Page_Fill(m_page);
}

void CSheetPdf::DrawTextLines(float left, float right, float size, bool centred, const std::string &text) {
    if (text.empty()) return;
    const std::vector<std::string> lines = TextLines(text);
    float x = left;
    if (centred) {
        float widest = 0;
        for (const std::string &line : lines) widest = std::max(widest, TextWidth(line));
        x = std::max(left, (left + right - widest) / 2);
    }
    for (const std::string &line : lines) {
        // Notes longer than the page go on on the next one.
        if (!centred && m_y < kBottom && AddPage()) SetFont(m_fontBold, m_fontSize);
        m_y -= size;
        HPDF_Page_BeginText(m_page);
        HPDF_Page_TextOut(m_page, x, m_y, line.c_str());
        HPDF_Page_EndText(m_page);
        m_y -= size / 3;
        m_lastText = line;
    }
}

void CSheetPdf::MeasureTitle() {
    m_titleHeight = 0;
    if (m_title) m_titleHeight = static_cast<float>(TextLines(*m_title).size()) * (kTitleSize + kTitleSize / 3);
}

void CSheetPdf::MeasureLogo() {
    m_logoWidth = m_logoHeight = 0;
    if (!m_logoEnable || !m_logoFile) return;
    const std::string path = m_imagesFolder + "/" + *m_logoFile;
    // The sheet's name is CP1250; the file system's names are UTF-8.
    const wxString local = wxString(m_logoFile->c_str(), wxCSConv("CP1250"));
    const std::string file = m_imagesFolder + "/" + std::string(local.utf8_str());
    if (!EndsWithJpg(path) || access(file.c_str(), R_OK) != 0) return;
    m_logo = HPDF_LoadJpegImageFromFile(m_doc, file.c_str());
    if (m_logo == nullptr) {
        HPDF_ResetError(m_doc);
        return;
    }
    PdfRect size = FitPicture(m_logo, kLogoBox);
    m_logoWidth = size.width;
    m_logoHeight = size.height;
}

void CSheetPdf::DrawLogo() {
    const float h = std::max(m_logoHeight, m_titleHeight);
    if (m_logoEnable && m_logo != nullptr && m_logoWidth > 0 && m_logoHeight > 0) {
        m_y = kTop - h / 2 + m_logoHeight / 2;
        m_logoRect = {kLeft, m_y - m_logoHeight, m_logoWidth, m_logoHeight};
        HPDF_Page_DrawImage(m_page, m_logo, m_logoRect.x, m_logoRect.y, m_logoRect.width, m_logoRect.height);
        m_y -= m_logoHeight;
    }
    m_belowLogo = m_y;
}

void CSheetPdf::DrawTitle() {
    if (!m_title) return;
    const float h = std::max(m_logoHeight, m_titleHeight);
    const float left = m_logoWidth > 0 ? kLeft + m_logoWidth + 5 : kLeft;
    m_titleBand = {left, kTop - h, kRight - left, h};
    FillRect(m_titleBand.x, m_titleBand.y, m_titleBand.width, m_titleBand.height, kGrey, kGrey, kGrey);
    HPDF_Page_SetRGBFill(m_page, 0, 0, 0);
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
        HPDF_Page_BeginText(m_page);
        HPDF_Page_TextOut(m_page, kLeft, m_y, text.c_str());
        HPDF_Page_EndText(m_page);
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
            if (e->type != QDM_TEXT) continue;
            std::string name;
            std::string value;
            m_data->ReadText(e, &name, &value);
            auto ends = [&name](const char *tail) {
                size_t n = std::strlen(tail);
                return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
            };
            if (ends("time_start") || ends("time_stop")) continue;
            if (!CLogData::FormatHeaderLine(&name, &value, options) || name.empty()) continue;
            std::replace(value.begin(), value.end(), '\n', ' ');
            value.erase(std::remove(value.begin(), value.end(), '\r'), value.end());
            // Lines of a merged data set can run past the page: they go on
            // on a new one rather than below its edge.
            if (m_y < kBottom && AddPage()) SetFont(false, 10);
            HPDF_Page_BeginText(m_page);
            HPDF_Page_TextOut(m_page, kLeft, m_y, (name + " " + value).c_str());
            HPDF_Page_EndText(m_page);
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
        if (first >= 0 && last >= m_from && first <= m_to) names.push_back(s.name);
    }
    if (names.empty() || m_renderer == nullptr) return;
    const int64_t from = m_from == m_to ? m_from - 60 : m_from;
    wxImage picture =
        m_renderer->Render(*m_data, names, from, m_to, wxSize(kGraphWidth, kGraphHeight), m_counted);
    if (!picture.IsOk()) return;
    // The JPEG stays in memory: no temporary file.
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) wxImage::AddHandler(new wxJPEGHandler);
    picture.SetOption(wxIMAGE_OPTION_QUALITY, 100);
    wxMemoryOutputStream jpeg;
    if (!picture.SaveFile(jpeg, wxBITMAP_TYPE_JPEG)) return;
    std::vector<HPDF_BYTE> bytes(jpeg.GetSize());
    jpeg.CopyTo(bytes.data(), bytes.size());
    HPDF_Image image = HPDF_LoadJpegImageFromMem(m_doc, bytes.data(), static_cast<HPDF_UINT>(bytes.size()));
    if (image == nullptr) {
        HPDF_ResetError(m_doc);
        return;
    }
    PdfRect size = FitPicture(image, kGraphBox);
    PdfRect placed{kLeft, m_y - size.height, size.width, size.height};
    HPDF_Page_DrawImage(m_page, image, placed.x, placed.y, placed.width, placed.height);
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
    if (m_y < 60 && !AddPage()) return;
    m_y -= 10;
    HPDF_Page_SetRGBFill(m_page, 1, 0, 0);
    SetFont(false, 10);
    DrawTextLines(kLeft, kRight, 10, false, ReportText(488));
    // Where the measurements table stopped: the times its rows cover.
    if (m_measurementsCut)
        DrawTextLines(kLeft, kRight, 10, false,
                      ReportText(487) + " " +
                          FillText(ReportText(491), {FormatReportTime(m_measurementsFirst),
                                                     FormatReportTime(m_measurementsLast)}));
    HPDF_Page_SetRGBFill(m_page, 1, 1, 1);
}

int CSheetPdf::SaveDocument(const char *path) {
    if (m_page != nullptr) PdfDeflateFinishedPage(m_page);
    file_atomic_t file;
    int rc = file_atomic_begin(&file, path, 0);
    if (rc != 0) return rc;
    // Written by the library straight into the temporary file: a copy of
    // the whole document in memory first would double what a long report
    // holds.
    if (HPDF_SaveToFile(m_doc, file.temp.c_str()) != HPDF_OK) {
        HPDF_ResetError(m_doc);
        file_atomic_abort(&file);
        return ERR_DISK_FULL;
    }
    // The library does not look at its last flush when it closes the file:
    // a document that does not end as every one it writes ends was cut short.
    static constexpr char kEnd[] = "%%EOF\n";
    constexpr size_t kEndSize = sizeof kEnd - 1;
    char tail[kEndSize] = {};
    struct stat st;
    if (fstat(file.fd, &st) != 0 || st.st_size < static_cast<off_t>(kEndSize) ||
        pread(file.fd, tail, kEndSize, st.st_size - static_cast<off_t>(kEndSize)) != static_cast<ssize_t>(kEndSize) ||
        memcmp(tail, kEnd, kEndSize) != 0) {
        file_atomic_abort(&file);
        return ERR_DISK_FULL;
    }
    return file_atomic_commit(&file);
}
