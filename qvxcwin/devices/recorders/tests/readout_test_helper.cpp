/*
 * Turns the entries of a log into plain vectors, maps and strings that a test can compare in one
 * expectation, and fills a device's live log without a recorder. Values and times are both drawn
 * from LogRecords, so they keep the stored order and match index by index. A missing series or
 * alarm entry gives an empty result instead of an error; LogDescriptor is the way to tell a
 * missing series from an empty one.
 */
#include "qvxcwin/devices/recorders/tests/readout_test_helper.h"

#include <memory>

#include "common/tests/test_wait.h"

std::vector<qdm_cell_t> LogRecords(CLogData &log, const std::string &name) {
    std::vector<qdm_cell_t> cells;
    if (qdb_entry_t *e = log.FindEntry(QDM_RECORDS, name.c_str())) log.ReadRecords(e, &cells);
    return cells;
}

std::vector<uint32_t> LogValues(CLogData &log, const std::string &name) {
    std::vector<uint32_t> values;
    for (const qdm_cell_t &c : LogRecords(log, name)) values.push_back(c.value);
    return values;
}

std::vector<uint32_t> LogTimes(CLogData &log, const std::string &name) {
    std::vector<uint32_t> times;
    for (const qdm_cell_t &c : LogRecords(log, name)) times.push_back(c.time);
    return times;
}

std::vector<LogEpisode> LogEpisodes(CLogData &log, const std::string &name) {
    std::vector<LogEpisode> out;
    qdb_entry_t *e = log.FindEntry(QDM_SOFT_ALARMS, name.c_str());
    for (uint32_t i = 0; e != nullptr && i < e->count; ++i) {
        qdm_alarm_t a;
        log.ReadElement(e, i, &a);
        // The text may fill its whole field with no closing zero, so its length is bounded by the
        // field size.
        out.push_back({a.start, a.duration, std::string(a.text, strnlen(a.text, sizeof a.text))});
    }
    return out;
}

std::string LogDescriptor(CLogData &log, const std::string &name) {
    qdb_entry_t *e = log.FindEntry(QDM_RECORDS, name.c_str());
    return e != nullptr ? e->text : "<none>";
}

std::map<std::string, std::string> LogTexts(CLogData &log) {
    std::map<std::string, std::string> texts;
    qdb_entry_t *position = log.GetFirstEntry();
    // GetNextEntry hands back the current entry and moves position on, so the skip below cannot
    // stall the loop.
    while (qdb_entry_t *e = log.GetNextEntry(&position)) {
        if (e->type != QDM_TEXT) continue;
        std::string key, value;
        log.ReadText(e, &key, &value);
        // Should a key occur twice, the later text wins.
        texts[key] = value;
    }
    return texts;
}

std::vector<std::string> LogDirectory(CLogData &log) {
    std::vector<std::string> out;
    qdb_entry_t *position = log.GetFirstEntry();
    while (qdb_entry_t *e = log.GetNextEntry(&position))
        out.push_back(std::to_string(e->type) + " " + e->name + " " + e->text + " " + std::to_string(e->count));
    return out;
}

namespace {

// A read-out with fixed content: a "type" text and, if asked for, a single record in series "t".
class FixedReadout : public LogReadout {
public:
    explicit FixedReadout(bool with_series) : m_withSeries(with_series) {}
    std::string DocumentName() const override { return "odczyt"; }
    std::string FileName() const override { return "odczyt.qdm"; }
    // Only fills in the interface, as NeedsRequest answers false.
    DeviceRequest Request(bool) override { return DeviceRequest{}; }
    bool NeedsRequest() const override { return false; }
    void WriteRecords(CLogData &log) override {
        if (!m_withSeries) return;
        qdb_entry_t *cache = nullptr;
        log.AppendRecord(&cache, "t", "x3.1|C|888.8|6|4|f830|157c|7fff|7", qdm_cell_t{1000, 215});
    }
    void WriteHeader(CLogData &log) override { log.WriteText("type", "%s", "QELTRO"); }

private:
    bool m_withSeries;
};

}  // namespace

bool FillLiveLog(LiveLog &live, CDeviceGeneric &device, bool with_series) {
    if (!live.Start(device, "odczyt", std::make_shared<FixedReadout>(with_series))) return false;
    // Polls TakeFinished because the fetch ends elsewhere and its result has to be taken in by the
    // caller.
    return eventually([&] { return live.TakeFinished(); });
}
