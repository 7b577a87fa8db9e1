// Merges an arbitrary file into a data set as a ".qdm" log, then reads the
// result as the views do; and parses the input's first line as a channel
// descriptor and a histogram header. Damage must give a message, never a
// crash. Enciphered seeds use the password "fuzz".
#include <cstdint>
#include <string>
#include <vector>

#include "qvxcwin/logdata/CGraphSeriesList.h"
#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logdata/LogDataStatistics.h"
#include "qvxcwin/logdata/fuzz/fuzz_log.h"

namespace {

void parse_line(const uint8_t *data, size_t size) {
    std::string line;
    for (size_t i = 0; i < size && i < 200 && data[i] != '\n'; i++) line.push_back(static_cast<char>(data[i]));
    qdm_descriptor_t d;
    if (qdm_descriptor_parse(&d, line.c_str()) == 0) {
        std::string text;
        qdm_descriptor_format(&text, nullptr, &d);
        qdm_cell_t cell{0, 0x12345678};
        qdm_format_value(&cell, d.type, ',');
    }
    qdm_histogram_header_t h;
    if (qdm_histogram_header_parse(&h, line.c_str()) == 0) {
        std::string text;
        qdm_histogram_header_format(&text, nullptr, &h);
    }
}

void read_set(CLogData &set) {
    LogDataOptions options;
    set.ReadHeader(options);
    CGraphSeriesList list;
    qdb_entry_t *cursor = set.GetFirstEntry();
    while (qdb_entry_t *e = set.GetNextEntry(&cursor)) {
        if (e->type != QDM_RECORDS) continue;
        if (list.AddSeries(set, 0, e->name, 0) == nullptr) continue;
        qdm_descriptor_t d;
        if (qdm_descriptor_parse(&d, e->text) != 0 || qdm_value_size(d.type) > 4) continue;
        SeriesStatistics s;
        ComputeSeriesStatistics(set, e, d, 0, QDM_TIME_MAX, &s, true, options);
    }
    list.LoadPoints(set, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    parse_line(data, size);
    fuzz::FuzzFile file(data, size);
    if (!file.ok()) return 0;
    fuzz::FuzzPrompt prompt;
    LogDataOptions options;
    std::unique_ptr<CLogData> set;
    try {
        CLogData::ImportIntoGlobal(set, file.path(), &prompt, options);
        CLogData::ImportIntoGlobal(set, file.path(), &prompt, options);
        if (set) read_set(*set);
    } catch (const CLogDataException &) {
        // A damaged entry met while reading the merged set: reported, fine.
    }
    return 0;
}
