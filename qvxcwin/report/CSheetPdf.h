// The PDF report of one report sheet over one data set, written page by
// page as it is drawn: A4 pages of 595 x 841 points; a title band with the logo, the
// basic information, the graphs, the alarm tables, the statistics table,
// the table of recorded measurements and the footer notes. The whole
// generation is bounded by a budget of 10 seconds of the program's clock;
// a report that runs out of it ends with a red message.
//
// One object writes one file: construct, set the data set, Write, destroy.
// The steps and their state are open, so that tests can check the layout.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/cfg_tree.h"
#include "common/file.h"
#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logdata/LogDataOptions.h"
#include "qvxcwin/logdata/LogDataStatistics.h"
#include "qvxcwin/report/PdfMeasurementRows.h"
#include "qvxcwin/report/PdfWriter.h"

class ReportGraphRenderer;

// One series of the sheet found in the data set, with the statistics of its
// samples in the report range (value cells of the series' type). The
// samples stay in the data set: the tables read them from there.
struct ReportSeries {
    std::string name;
    uint32_t type = QDM_RECORDS;
    std::string display;
    uint32_t average = 0;
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    uint32_t mkt = 0;
    bool statistics = false;
    bool mkt_present = false;
    qdm_descriptor_t descriptor{};
};

struct ReportGraphSeries {
    std::string name;
    uint32_t type = QDM_RECORDS;
};
using ReportGraph = std::vector<ReportGraphSeries>;

// The episodes of one software-alarm entry, clipped to the report range.
struct ReportAlarmSeries {
    std::string name;
    std::string description;
    std::vector<qdm_alarm_t> periods;
    uint32_t total = 0;
};

// A table cell; nullopt draws nothing.
using ReportCell = std::optional<std::string>;

// Where a picture goes: its size in points and its lower left corner.
struct PdfRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// The font files of the report: TrueType files covering CP1250, embedded.
struct ReportFontFiles {
    std::string regular;
    std::string bold;
};
// DejaVu Sans through fontconfig, else at its Debian path; a name that is
// not found stays empty (the writer then falls back to Helvetica).
ReportFontFiles FindReportFonts();

// "%04d-%02d-%02d %02d:%02d:%02d" in local time.
std::string FormatReportTime(int64_t time);

class CSheetPdf {
public:
    static constexpr float kPageWidth = 595;
    static constexpr float kPageHeight = 841;
    static constexpr float kLeft = 40;
    static constexpr float kRight = 555;
    static constexpr float kTop = 801;
    static constexpr float kBottom = 40;
    static constexpr int kBudgetSeconds = 10;
    // The light grey of the title band and of every other table row.
    static constexpr float kGrey = 0.95703125f;

    CSheetPdf();
    virtual ~CSheetPdf();
    CSheetPdf(const CSheetPdf &) = delete;
    CSheetPdf &operator=(const CSheetPdf &) = delete;

    // Writes the report of the tree's sheet to path: 0 once the file is
    // complete; 0x20000002 without a sheet or when the document, a font or
    // the first page cannot be made; else the code of the failed save. The
    // file is written beside path and renamed over it when complete, so a
    // failure leaves an existing file as it was.
    int Write(cfg_tree_t *tree, const char *path);
    int Generate(const char *path);

    // Steps, in the order of Write.
    void LoadSettings(cfg_node_t *sheet);
    void CollectReportSeries(cfg_node_t *sheet);
    void CollectGraphs(cfg_node_t *sheet);
    void CollectAlarmSeries();
    // Document, fonts and first page, written into a file beside path;
    // false when one cannot be made (m_beginError says why).
    bool BeginDocument(const char *path);
    // Drops what was begun; the file at path stays as it was.
    void EndDocument();
    void CollectAlarmPeriods();
    void SumAlarmDurations();
    void ComputeAllStatistics();
    void MeasureTitle();
    void MeasureLogo();
    void DrawLogo();
    void DrawTitle();
    void DrawBasicInfo();
    void DrawGraphs();
    void DrawGraph(const ReportGraph &graph);
    void DrawAlarms();
    void DrawAlarmSummary();
    void DrawAlarmPeriods();
    void DrawStatistics();
    void DrawMeasurements();
    void DrawFooterNotes();
    void DrawBudgetExceeded();
    // The document finished and renamed over the path it was begun for.
    int SaveDocument();

    // Page and text primitives.
    bool AddPage();
    bool IsOverBudget() const;
    void SetFont(bool bold, float size);
    float TextWidth(const std::string &text);
    void DrawTextLines(float left, float right, float size, bool centred, const std::string &text);
    void FillRect(float x, float y, float width, float height, float r, float g, float b);
    // Table primitives.
    void GrowWidth(int *width, const std::string &text);
    int MeasureValueColumn(const std::string &display);
    void DrawTableHeader(const std::vector<std::string> &titles, const std::vector<int> &widths, size_t first,
                         size_t count);
    // false (error 0x20000002) for more cells than widths.
    bool DrawTableRow(const std::vector<ReportCell> &cells, const std::vector<int> &widths, size_t first, size_t count,
                      size_t row, bool *drawn);
    // A value cell as the tables write it: the value and the unit, absent
    // when the value gives no text.
    ReportCell ValueCell(const ReportSeries &series, uint32_t value, size_t limit) const;

    // Inputs.
    CLogData *m_data = nullptr;
    cfg_tree_t *m_tree = nullptr;
    char m_decimal = ',';
    double m_activationEnergy = 83.144621;
    double m_gasConstant = 8.3144621;
    // The series' statistics as counted for the table, for the graphs.
    std::vector<CountedSeriesStatistics> m_counted;
    std::string m_imagesFolder;
    ReportGraphRenderer *m_renderer = nullptr;
    ReportFontFiles m_fontFiles;

    // State of the generation.
    std::unique_ptr<PdfWriter> m_pdf;
    file_atomic_t m_file;
    int m_beginError = 0;
    int m_regular = -1;
    int m_bold = -1;
    bool m_fontBold = false;
    float m_fontSize = 10;
    int m_pages = 0;
    int64_t m_start = 0;
    std::vector<ReportSeries> m_series;
    std::vector<ReportGraph> m_graphs;
    std::vector<ReportAlarmSeries> m_alarms;
    int64_t m_from = 0;
    int64_t m_to = 0;
    int32_t m_preset = 0;
    std::optional<std::string> m_headerNotes;
    std::optional<std::string> m_footerNotes;
    std::optional<std::string> m_title;
    std::optional<std::string> m_logoFile;
    float m_logoWidth = 0;
    float m_logoHeight = 0;
    float m_titleHeight = 0;
    float m_y = 0;
    float m_belowLogo = 0;
    float m_belowTitle = 0;
    bool m_varDb = false;
    bool m_varStatistics = false;
    bool m_logoEnable = false;
    bool m_alarmsEnable = false;
    bool m_alarmsList = false;
    // The measurements table's first and last row when the budget cut it.
    bool m_measurementsCut = false;
    int64_t m_measurementsFirst = 0;
    int64_t m_measurementsLast = 0;
    // What was placed, for the layout's tests.
    std::optional<PdfImage> m_logo;
    PdfRect m_logoRect;
    PdfRect m_titleBand;
    std::vector<PdfRect> m_graphRects;
    std::string m_lastText;
};
