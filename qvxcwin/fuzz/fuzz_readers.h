// What the fuzz targets of the program's readers share: the input as the
// text of a configuration tree, a fixed "now", and a small data set of the
// kind the sheets and profiles name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/debug.h>

#include "common/cfg_tree.h"
#include "qvxcwin/logdata/CLogData.h"

inline constexpr int64_t kFuzzNow = 1730000000;  // 2024-10-27, a day that falls back

// A toolkit assertion is a fault: it ends the run as a crash would, so
// that the input is kept (the toolkit would only print it and go on).
inline void FuzzAssertsAbort() {
    wxSetAssertHandler([](const wxString &, int, const wxString &, const wxString &, const wxString &) { abort(); });
}

// The input up to its first NUL.
inline std::string FuzzText(const uint8_t *data, size_t size) {
    const auto *text = reinterpret_cast<const char *>(data);
    return std::string(text, strnlen(text, size));
}

// The input parsed as "qvxc.cfg" is.
struct FuzzConfigTree {
    FuzzConfigTree(const uint8_t *data, size_t size) {
        cfg_init(&tree);
        parsed = cfg_parse(&tree, FuzzText(data, size).c_str()) == 0;
    }
    ~FuzzConfigTree() { cfg_free(&tree); }
    FuzzConfigTree(const FuzzConfigTree &) = delete;
    FuzzConfigTree &operator=(const FuzzConfigTree &) = delete;

    cfg_tree_t tree;
    bool parsed = false;
};

// Two devices' read-outs merged: texts, three series, their alarm lines
// and episodes, over the day before kFuzzNow.
inline CLogDataNoFile *FuzzDataSet() {
    auto *log = new CLogDataNoFile;
    log->OpenNoFile();
    log->m_name = "fuzz";
    const char *x31 = "x3.1|\xb0" "C|888.8|6|4|f830|157c|7fff|7";
    qdb_entry_t *t1 = nullptr, *rh = nullptr, *low = nullptr, *t2 = nullptr;
    for (int64_t i = 0; i < 144; i++) {
        const auto t = static_cast<uint32_t>(kFuzzNow - 86400 + 600 * i);
        log->AppendRecord(&t1, "T1", x31, qdm_cell_t{t, static_cast<uint32_t>(static_cast<uint16_t>(150 + i % 40 - 20))});
        log->AppendRecord(&low, "T1 - alarm dolny", x31, qdm_cell_t{t, 140});
        log->AppendRecord(&rh, "RH", "w3.1|%|888.8|5|4|0000|03e8|7fff|7", qdm_cell_t{t, static_cast<uint32_t>(400 + i)});
        log->AppendRecord(&t2, "2/T", x31, qdm_cell_t{t, static_cast<uint32_t>(200 + i % 7)});
    }
    const char *texts[][2] = {{"domain", "lab - rec"}, {"type", "QELTRO TQ205"}, {"sn", "4660"},
                              {"2/domain", "lab - rec 2"}, {"2/type", "QELTRO TQ226"}, {"2/sn", "17"}};
    for (const auto &t : texts) log->WriteText(t[0], "%s", t[1]);
    qdm_alarm_t alarm{static_cast<uint32_t>(kFuzzNow - 40000), 600, "< 14.0"};
    log->AppendElement(nullptr, "T1 - alarm dolny", alarm, true);
    return log;
}
