// Titles, header lines, default captions and time-range presets of a log.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "common/err.h"
#include "common/sys.h"
#include "common/time_calendar.h"
#include "qvxcwin/logdata/CLogData.h"

namespace {

// Turns a log's header texts into titles and captions, and computes the time ranges of the
// presets. ReadHeader walks the entries once, sorts the header texts by device into DeviceTexts
// and builds the titles from them: one full and one short title for a single device, or one title
// per device for a merged set. SourceTitle only reads what ReadHeader stored, so ReadHeader has to
// run first and again after the entries change. FormatHeaderLine works on one key and value alone,
// and GetPresetRange depends on the log only for its first time.
struct Captions {
    // The longest row has nine models, which leaves the tenth slot NULL to end the scan in
    // ReadHeader.
    const char *types[10];    // up to a NULL
    // Six captions at most, for the same reason.
    const char *captions[7];  // up to a NULL
};

// Default channel captions by the exact model text; models not listed keep
// theirs.
const Captions kDefaultCaptions[] = {
    {{"QELTRO TQ205", "QELTRO TQ211", "QELTRO TQ212", "QELTRO TQ217", "QELTRO TQ217T", "QELTRO TQ217TE",
      "QELTRO TQ226", "QELTRO KAPSEL", "QELTRO TQ414"},
     {"T", "RH"}},
    {{"QELTRO TQ237"}, {"T1", "T1 HI", "T2", "T2 HI", "RH", "P"}},
    {{"QELTRO TQ231", "QELTRO TQ241"}, {"T1", "T2", "T1-T2", "RH"}},
    {{"QELTRO TQ246"}, {"T1", "T2", "T3", "RH", "P"}},
    {{"QELTRO TQ251", "QELTRO TQ251v2"}, {"T1", "T2", "T1-T2", "RH", "V", "P"}},
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trim_right(std::string s) {
    while (!s.empty() && is_space(s.back())) s.pop_back();
    return s;
}

// Blanks only: a text's line breaks are its lines, the last one too.
std::string trim_blanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') i++;
    return s.substr(i);
}

bool ends_with(std::string_view s, std::string_view tail) {
    // The size test comes first because the subtraction would wrap for a shorter s.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a replacement that contains `from`, such as
    // "\n\t" for "\n", is not matched again. `from` must not be empty, or the loop would not end.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
    return s;
}

// A heading line: the text, a tab after every line feed, a line feed.
std::string heading_line(const std::string &heading, const std::string &text) {
    if (text.empty()) return "";
    // Heading "H" and text "a\nb" give "Ha\n\tb\n".
    return heading + replace_all(text, "\n", "\n\t") + "\n";
}

// Midnight (00:00:00 local) of the local date of t.
int midnight_of(int64_t t, int64_t *out) {
    struct tm tm;
    int rc = time_localtime(&tm, &t);
    if (rc != 0) return rc;
    // struct tm counts years from 1900 and months from 0, while this call takes the full year and
    // months from 1.
    int64_t m = time_make_local(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0);
    if (m == -1) return ERR_INVALID_PARAMETER;
    *out = m;
    return 0;
}

}  // namespace

namespace {

// The header texts of one device.
struct DeviceTexts {
    std::string domain, name, type, sn, description, time_start, time_stop;

    // Takes the name without its device prefix; NULL means the entry is no header text.
    std::string *Slot(std::string_view base) {
        return base == "domain"        ? &domain
               : base == "name"        ? &name
               : base == "type"        ? &type
               : base == "sn"          ? &sn
               : base == "description" ? &description
               : base == "time_start"  ? &time_start
               : base == "time_stop"   ? &time_stop
                                       : nullptr;
    }

    // The source, name and description lines.
    std::string Lines(const LogDataOptions &options) const {
        std::string source;
        if (!type.empty() && !sn.empty()) {
            source = FillText(options.Text(1054), {type, sn});
        } else if (!type.empty()) {
            source = FillText(options.Text(1055), {type});
        } else if (!sn.empty()) {
            source = FillText(options.Text(1056), {sn});
        }
        return source + heading_line(options.Text(1128), name) + heading_line(options.Text(1129), description);
    }
};

}  // namespace

void CLogData::ReadHeader(const LogDataOptions &options) {
    std::map<int, DeviceTexts> devices;
    bool single = true;
    qdb_entry_t *cursor = GetFirstEntry();
    while (qdb_entry_t *e = GetNextEntry(&cursor)) {
        int device = 1;
        std::string_view base;
        SplitDeviceName(e->name, &device, &base);
        // Tested before the type, so a record entry of another device also makes the log a merged
        // one.
        if (device != 1) single = false;
        if (e->type != QDM_TEXT) continue;
        std::string *slot = devices[device].Slot(base);
        if (slot == nullptr) continue;
        std::string key;
        ReadText(e, &key, slot);
    }
    m_captionsFromProducer = false;
    m_fullTitle.clear();
    m_shortTitle.clear();
    m_deviceTitles.clear();
    m_merged = !single;
    if (!single) {
        // Each device of a merged data set keeps the title of its own
        // texts, for whatever shows its series.
        for (const auto &[device, texts] : devices) {
            std::string title = trim_right(texts.Lines(options));
            if (!title.empty()) m_deviceTitles[device] = std::move(title);
        }
        return;
    }

    // Without any header text this adds an empty DeviceTexts.
    const DeviceTexts &texts = devices[1];
    std::string lines = texts.Lines(options);
    std::string data;
    if (!texts.time_start.empty() && !texts.time_stop.empty()) {
        data = FillText(options.Text(1057), {options.DateTime(std::atol(texts.time_start.c_str())),
                                             options.DateTime(std::atol(texts.time_stop.c_str()))});
    }
    // Trimming takes off the line feed that heading_line leaves at the end.
    m_fullTitle = trim_right(lines + data);
    m_shortTitle = trim_right(lines);

    const std::string &type = texts.type;
    if (type.empty()) return;
    for (const Captions &c : kDefaultCaptions) {
        for (const char *const *t = c.types; *t != nullptr; t++) {
            // The whole text has to match, so "QELTRO TQ217T" is not taken for "QELTRO TQ217".
            if (type != *t) continue;
            // Captions beyond the row's own stay as they were: "QELTRO TQ246" sets the first five.
            for (size_t i = 0; c.captions[i] != nullptr; i++) m_captions[i] = c.captions[i];
            return;
        }
    }
}

std::string CLogData::SourceTitle(const std::vector<std::string> &entry_names) const {
    if (!m_merged) return m_shortTitle;
    // The set sorts the devices and drops repeats: "2/t", "t" and "2/h" give 1 and 2.
    std::set<int> devices;
    for (const std::string &name : entry_names) {
        int device = 1;
        std::string_view base;
        SplitDeviceName(name, &device, &base);
        devices.insert(device);
    }
    std::string title;
    for (int device : devices) {
        auto it = m_deviceTitles.find(device);
        if (it == m_deviceTitles.end()) continue;
        if (!title.empty()) title += "\n";
        title += it->second;
    }
    return title;
}

bool CLogData::FormatHeaderLine(std::string *key, std::string *value, const LogDataOptions &options) {
    struct Line {
        const char *keyword;
        int heading;  // 0: the line is not shown
    };
    static const Line lines[] = {
        {"domain", 0},      {"type", 1150},      {"name", 1151},       {"sn", 1152},
        {"version", 1153},  {"description", 1154}, {"sample_rate", 1155}, {"time_start", 1156},
        {"time_stop", 1157}, {"interval", 0},    {"log_alarm", 1745},  {"log_info", -1},
    };
    const Line *line = nullptr;
    for (const Line &l : lines) {
        // Comparing the end lets a device prefix through: "2/type" matches "type", and the "2/" is
        // kept in front of the heading.
        if (ends_with(*key, l.keyword)) {
            line = &l;
            break;
        }
    }
    if (line == nullptr || line->heading == 0) return false;
    std::string_view keyword(line->keyword);
    // The work is done on a copy, so key and value are unchanged whenever the line turns out to be
    // hidden.
    std::string v = *value;
    if (keyword == "type") {
        // "QELTRO TQ205" becomes "QELTRO TQ-205"; a text that already has the hyphen is left
        // alone.
        if (v.find("QELTRO TQ-") == std::string::npos) v = replace_all(v, "QELTRO TQ", "QELTRO TQ-");
    } else if (keyword == "sn") {
        if (v == "0") return false;
    } else if (keyword == "time_start" || keyword == "time_stop") {
        v = options.DateTime(std::atol(v.c_str()));
    } else if (keyword == "log_alarm") {
        // Text that is no number reads as 0 and gets 1747.
        v = options.Text(std::atoi(v.c_str()) >= 1 ? 1746 : 1747);
    }
    v = trim_blanks(v);
    if (v.empty()) return false;
    // A heading of -1 shows the value with no heading text, unlike 0, which hides the line.
    std::string heading = line->heading > 0 ? options.Text(line->heading) : "";
    *key = key->substr(0, key->size() - keyword.size()) + heading;
    *value = v;
    return true;
}

int CLogData::GetPresetRange(int preset, int64_t from, int64_t to, int64_t *from_out, int64_t *to_out, int64_t now) {
    *from_out = from;
    *to_out = to;
    // Preset 1 and numbers out of range give back the caller's range, already copied to the
    // outputs.
    if (preset < 0 || preset > 13 || preset == 1) return 0;
    if (preset == 0 || preset == 2) return qdm_first_time(this, nullptr, from_out);
    if (preset == 3) {
        if (to < now) *to_out = (now);
        return 0;
    }
    // Seconds, indexed by preset: 4 is one hour, 8 is seven days, 10 is 28 days. A 0 marks a
    // preset handled elsewhere, such as 9.
    static const int64_t spans[] = {0, 0, 0, 0, 3600, 21600, 43200, 86400, 604800, 0, 2419200};
    if (preset <= 10 && spans[preset] != 0) {
        *from_out = (now - spans[preset]);
        *to_out = (now);
        return 0;
    }
    // Calendar presets: days are stepped from noon, where a whole number of
    // days lands on the wanted date whatever daylight saving does.
    struct tm today;
    int rc = time_localtime(&today, &now);
    if (rc != 0) return rc;
    int64_t noon = time_make_local(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, 12, 0, 0);
    int64_t midnight = time_make_local(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, 0, 0, 0);
    if (noon == -1 || midnight == -1) return ERR_INVALID_PARAMETER;
    int64_t a = 0;
    int64_t b = 0;
    switch (preset) {
    case 9: {
        // tm_wday is 0 on Sunday, so Sunday steps back (0 + 6) % 7 = 6 days, Monday 0 and
        // Wednesday 2. The range is the whole week before this Monday.
        int64_t monday = noon - int64_t{(today.tm_wday + 6) % 7} * 86400;
        rc = midnight_of(monday - 604800, &a);
        if (rc == 0) rc = midnight_of(monday, &b);
        break;
    }
    case 11: {
        int64_t first = time_make_local(today.tm_year + 1900, today.tm_mon + 1, 1, 0, 0, 0);
        if (first == -1) return ERR_INVALID_PARAMETER;
        struct tm previous;
        // Fourteen days before the first lies inside the previous month whatever its length, and
        // in January it also gives the previous year.
        int64_t back = first - 1209600;
        rc = time_localtime(&previous, &back);
        if (rc == 0) {
            a = time_make_local(previous.tm_year + 1900, previous.tm_mon + 1, 1, 0, 0, 0);
            if (a == -1) rc = ERR_INVALID_PARAMETER;
        }
        b = first;
        break;
    }
    case 12:
        a = midnight;
        // 36 hours after midnight is about noon tomorrow, so a day of 23 or 25 hours still gives
        // tomorrow's date.
        rc = midnight_of(midnight + 129600, &b);
        break;
    case 13:
        // Twelve hours back is about noon yesterday, for the same reason.
        rc = midnight_of(midnight - 43200, &a);
        b = midnight;
        break;
    }
    // After a calendar failure the outputs still hold the caller's range.
    if (rc != 0) return rc;
    *from_out = (a);
    *to_out = (b);
    return 0;
}

std::unique_ptr<CLogData> CLogData::CreateGlobal(const LogDataOptions &options) {
    auto set = std::make_unique<CLogDataNoFile>();
    set->OpenNoFile();
    // Opening without a path sets no name, so it is given here.
    set->m_name = options.Text(1800);
    set->m_captionsFromProducer = true;
    return set;
}
