// The histogram window without its window: the histogram of a record
// series binned by the time its values spent in each bin, or a histogram a
// device stored; the switches that change its drawing; and the picture in
// 0.01 mm with y growing upwards, as texts, lines and bars that a window
// or a printer draws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logdata/LogDataStatistics.h"

// Bins asked of a histogram, from a dialog or a stored file, beyond which
// it is refused rather than allocated.
constexpr int64_t kHistogramMaxBins = 10000;

// "Zbyt wiele przedziałów histogramu (najwyżej %s) !": a request for more
// bins than kHistogramMaxBins.
constexpr int kHistogramTooManyBins = 1189;
// "Nieprawidłowe przedziały histogramu !": bins of no width, a lower end not
// below the upper one, or too many bins stored.
constexpr int kHistogramBadBins = 1190;

// The document's request for a histogram window.
struct HistogramRequest {
    std::string entry;        // name of the entry shown
    int kind = QDM_RECORDS;   // 2 record series (binned here), 4 stored histogram
    int32_t lower = 0;        // bins of a record series, fixed point at decimals
    int32_t upper = 0;
    int32_t step = 1;
    int decimals = 0;
    int64_t from = 0;         // time range of a record series
    int64_t to = QDM_TIME_MAX;
};

// Why bins cannot be made: a width below 1 or a lower end not below the
// upper (kHistogramBadBins), more than kHistogramMaxBins bins
// (kHistogramTooManyBins). Nothing when they can.
std::optional<LogDataMessage> CheckHistogramBins(int64_t lower, int64_t upper, int64_t step);

// The bins of a record series over from..to: each bin collects the seconds
// the channel's valid values spent in [lower edge, lower edge + width); a
// record adds the time since the record stored before it, or the shortest
// interval of the range when that time is below 1 s or at least twice the
// shortest (a break in the recording counts as one interval).
void BinSeriesHistogram(CLogData &log, const qdb_entry_t *entry, const qdm_descriptor_t &descriptor,
                        const HistogramRequest &request, CLogDataHistogram *out);


// How texts measure on the surface drawn on, in its units.
class HistogramMeasure {
public:
    virtual ~HistogramMeasure();
    // Width and height of a text; tabs expand to stops every eight average
    // characters, line breaks start new lines.
    virtual std::pair<int, int> Size(const std::string &text) const = 0;
    // One device pixel in the surface's units.
    virtual std::pair<int, int> Pixel() const = 0;
};

enum HistogramTextFlags : unsigned {
    kHistLeft = 0,
    kHistCenter = 1,
    kHistRight = 2,
    kHistVCenter = 4,
    kHistSingleLine = 8,
    kHistWordBreak = 16,
    kHistEndEllipsis = 32,
    kHistExpandTabs = 64,
};

// A rectangle with left < right and bottom < top (y up).
struct HistRect {
    int left, top, right, bottom;
};

struct HistText {
    HistRect rect;
    std::string text;  // CP1250
    unsigned flags;
};

// Text turned to read downwards: its line centred on x, its first
// character at y.
struct HistRotatedText {
    int x, y;
    std::string text;
};

struct HistLine {
    int x1, y1, x2, y2;
};

struct HistogramPicture {
    std::vector<HistText> texts;
    std::vector<HistRotatedText> rotated;
    std::vector<HistLine> lines;
    std::vector<HistRect> bars;
    // Where the picture stopped with a message instead of the plot.
    bool message_only = false;
};

class HistogramModel {
public:
    explicit HistogramModel(const LogDataOptions &options);

    // Loads a stored histogram or bins a record series (the window's
    // initial update). The log may be null: an empty histogram.
    void Load(CLogData *log, const HistogramRequest &request);
    // The statistics again (the data set changed).
    void RecomputeStatistics(CLogData *log);

    // One decimal of percent with the decimal separator ("12,3"), or the
    // amount.
    std::string FormatAmount(int64_t amount, int64_t total) const;
    // "Histogram: dane od %s do %s" of the header's range.
    std::string StatusText() const;

    // The picture in a client area of width x height (0, 0 bottom-left).
    HistogramPicture Draw(const HistogramMeasure &measure, int width, int height) const;

    std::string m_caption;
    std::string m_entryName;
    int m_kind = 0;
    CLogDataHistogram m_histogram;
    int m_decimals = 0;
    std::string m_logTitle;  // the data set's title without its range
    bool m_xUnlimited = false;
    bool m_yUnlimited = false;
    bool m_percent = false;
    bool m_barText = true;
    bool m_showInfo = true;
    bool m_mktEnabled = false;
    bool m_statsEnabled = false;
    bool m_entryFound = false;
    SeriesStatistics m_stats;
    // Set when the histogram cannot be shown: its message replaces it.
    std::optional<LogDataMessage> m_refusal;

private:
    void ComputeFlagsAndStatistics(CLogData *log);

    const LogDataOptions &m_options;
    HistogramRequest m_request;
};
