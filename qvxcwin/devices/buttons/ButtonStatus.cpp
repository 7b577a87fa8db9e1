/*
 * Turns the shared status copy of a button logger into a mission state, stop time, header entries
 * and a default file name. The functions keep no state: each works from the ButtonStatus and,
 * where the loggers differ, from the kind or the model table. The ROM text serves both the header
 * and the fallback file name, and the stop time is capped only where the caller asks for it.
 */
#include "qvxcwin/devices/buttons/ButtonStatus.h"

#include <cstdio>
#include <cstring>

#include <wx/string.h>

#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/res/Cp1250.h"

// Running is tested first, so a sample rate of 0 matters only for a stopped logger. A stopped
// TQ-211 armed for its key reports waiting even when mission_samples is above 0.
int ButtonMissionStateOf(ButtonKind kind, const ButtonStatus &s) {
    const bool sampled = s.mission_samples > 0;
    if (s.running) {
        switch (kind) {
        case ButtonKind::kTq211: return sampled ? k_button_logging : k_button_waiting2;
        case ButtonKind::kDs1921: return sampled ? k_button_logging : k_button_waiting;
        case ButtonKind::kDs1922:
        case ButtonKind::kDs1923:
            if (s.waiting_for_alarm) return k_button_waiting2;
            return sampled ? k_button_logging : k_button_waiting;
        }
    }
    if (s.sample_rate == 0) return k_button_idle;
    if (kind == ButtonKind::kTq211 && s.start_on_key) return k_button_waiting;
    return sampled ? k_button_ended : k_button_idle;
}

bool ButtonMissionActive(ButtonKind kind, const ButtonStatus &s) {
    return s.running || (kind == ButtonKind::kTq211 && s.start_on_key && s.sample_rate > 0);
}

std::string ButtonRomText(const ButtonStatus &s) {
    char text[16];
    snprintf(text, sizeof text, "%02x%02x%02x%02x%02x%02x%02x", s.rom[0], s.rom[6], s.rom[5], s.rom[4], s.rom[3],
             s.rom[2], s.rom[1]);
    return text;
}

// A name costs one character beyond its length: capacity 20 with a name of 5 leaves 14, with a
// name of 19 leaves 0.
uint32_t ButtonDescriptionRoom(uint32_t capacity, uint32_t name_length) {
    if (name_length == 0) return capacity;
    if (name_length + 1 < capacity) return capacity - 1 - name_length;
    return 0;
}

int64_t ButtonStopTime(const ButtonModel &model, const ButtonStatus &s, bool capped) {
    uint64_t n = s.mission_samples;
    if (capped && model.header_cap != 0 && n > model.header_cap) n = model.header_cap;
    // A mission without samples ends where it starts.
    const int64_t steps = n > 0 ? static_cast<int64_t>(n - 1) : 0;
    // n samples span n - 1 intervals: 3 samples at 10 minutes end 1200 s after the start.
    const int64_t interval = static_cast<int64_t>(s.sample_rate) * (model.minutes ? 60 : 1);
    return s.mission_start + steps * interval;
}

void WriteButtonHeader(CLogData &log, const ButtonModel &model, const ButtonStatus &s, const std::string &site,
                       const std::string &device) {
    log.WriteText("domain", "%s - %s", site.c_str(), device.c_str());
    log.WriteText("type", "%s", model.log_type);
    log.WriteText("sn", "%s", ButtonRomText(s).c_str());
    log.WriteText("name", "%s", s.name.c_str());
    log.WriteText("description", "%s", s.description.c_str());
    if (s.mission_start != -1) {
        log.WriteText("time_start", "%lu", static_cast<unsigned long>(s.mission_start));
        log.WriteText("time_stop", "%lu", static_cast<unsigned long>(ButtonStopTime(model, s, true)));
    }
    log.WriteText("sample_rate", model.minutes ? "%u min" : "%u sek", s.sample_rate);
}

std::string ButtonFileName(const ButtonModel &model, const ButtonStatus &s) {
    wxString name = FromCp1250(s.name);
    if (model.file_name_trimmed) {
        name.Trim(true).Trim(false);
        if (name.empty()) name = ButtonRomText(s);
    }
    wxString start;
    FormatDateTime(start, s.mission_start, true);
    wxString file = wxString::Format(wxString::FromUTF8(model.file_pattern), name, start);
    // The replacements run on the finished text because the pattern and the start time can bring
    // in such characters as well as the name.
    file.Replace(" ", "_");
    file.Replace(":", "-");
    // A name is the user's text: it must not lead the file elsewhere.
    file.Replace("/", "-");
    file.Replace("\\", "-");
    return std::string(file.utf8_str());
}
