// Small fixtures of the log-data tests: logs in memory filled from tables,
// a scripted prompt, local times.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "common/time_calendar.h"
#include "qvxcwin/logdata/CLogData.h"

inline constexpr const char *kX31 = "x3.1|\xb0" "C|888.8|6|4|f830|157c|7fff|7";

// Local time of the test zone (the tests run with TZ=Europe/Warsaw).
inline uint32_t Local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return static_cast<uint32_t>(time_make_local(y, mo, d, h, mi, s));
}

// A log in memory.
inline std::unique_ptr<CLogDataNoFile> MemoryLog() {
    auto log = std::make_unique<CLogDataNoFile>();
    log->OpenNoFile();
    log->m_name = "test";
    return log;
}

// Records of one channel: (time, raw value) pairs.
inline void AddRecords(CLogData &log, const char *name, const char *descriptor,
                       const std::vector<std::pair<uint32_t, uint32_t>> &records) {
    qdb_entry_t *cache = nullptr;
    for (auto [t, v] : records) log.AppendRecord(&cache, name, descriptor, qdm_cell_t{t, v});
    if (records.empty()) {
        qdm_descriptor_t d;
        ASSERT_EQ(0, qdm_descriptor_parse(&d, descriptor));
        ASSERT_EQ(0, qdm_record_create(&log, nullptr, name, &d));
    }
}

inline void AddAlarm(CLogData &log, const char *name, uint32_t start, uint32_t duration, const char *text,
                     bool soft = false) {
    qdm_alarm_t a{start, duration, {}};
    std::snprintf(a.text, sizeof a.text, "%s", text);
    log.AppendElement(nullptr, name, a, soft);
}

// The header texts of one device, as a read-out writes them.
inline void AddIdentity(CLogData &log, const char *type, const char *sn, const char *name = "dev",
                        const char *domain = "site - dev") {
    log.WriteText("domain", "%s", domain);
    log.WriteText("type", "%s", type);
    log.WriteText("name", "%s", name);
    log.WriteText("sn", "%s", sn);
}

inline std::vector<qdm_cell_t> Records(CLogData &log, const char *name) {
    std::vector<qdm_cell_t> cells;
    qdb_entry_t *e = log.FindEntry(QDM_RECORDS, name);
    if (e != nullptr) log.ReadRecords(e, &cells);
    return cells;
}

inline std::vector<qdm_alarm_t> Alarms(CLogData &log, const char *name, uint32_t type = QDM_ALARMS) {
    std::vector<qdm_alarm_t> out;
    qdb_entry_t *e = log.FindEntry(type, name);
    for (uint32_t i = 0; e != nullptr && i < e->count; i++) {
        out.emplace_back();
        log.ReadElement(e, i, &out.back());
    }
    return out;
}

inline std::string Text(CLogData &log, const char *name) {
    qdb_entry_t *e = log.FindEntry(QDM_TEXT, name);
    std::string key, value;
    if (e != nullptr) log.ReadText(e, &key, &value);
    return value;
}

// Every entry name of a log, in directory order, with its type.
inline std::vector<std::pair<uint32_t, std::string>> EntryNames(CLogData &log) {
    std::vector<std::pair<uint32_t, std::string>> out;
    qdb_entry_t *cursor = log.GetFirstEntry();
    while (qdb_entry_t *e = log.GetNextEntry(&cursor)) out.emplace_back(e->type, e->name);
    return out;
}

// Answers from a script; counts the questions.
class ScriptedLogDataPrompt : public LogDataPrompt {
public:
    bool AskPassword(const std::string &file, std::string *password) override {
        asked_files.push_back(file);
        if (passwords.empty()) return false;
        *password = passwords.front();
        passwords.pop_front();
        return true;
    }
    bool AskFileConfig(const std::string &, LogDataFileConfig *config) override {
        config_asked++;
        if (!confirm_config) return false;
        *config = config_answer;
        return true;
    }

    std::deque<std::string> passwords;  // empty: Cancel
    std::vector<std::string> asked_files;
    bool confirm_config = true;
    LogDataFileConfig config_answer;
    int config_asked = 0;
};
