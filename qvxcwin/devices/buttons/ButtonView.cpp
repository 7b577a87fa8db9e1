/*
 * Describes the device windows of the four button loggers and fills them. At compile time an id
 * table and a tooltip table per model go through layout() into a fixed list of form items; at run
 * time cells_of copies the device's status and ButtonViewCells turns it into texts, enabled flags
 * and colours. The control ids tie both halves together, and an id of 0 marks a control the model
 * lacks. The mission state decides which history and mission cells carry values and which are
 * emptied and disabled.
 */
#include "qvxcwin/devices/buttons/ButtonView.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "common/cstr.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/buttons/CDeviceButton.h"
#include "qvxcwin/devices/common/StatusColours.h"
#include "qvxcwin/devices/common/TimeUnits.h"
#include "qvxcwin/devices/common/UnitTexts.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

// The zeros are controls this form does not have. Cells::add, Cells::caption and Layout::value
// skip an id of 0, but Layout::add does not, so a direct add of an optional control needs its own
// test.
constexpr ButtonViewIds k_tq211_ids{
    .identity = kTq211Identity, .rom = kTq211Rom, .name = kTq211Name, .reader = kTq211Reader,
    .status_group = kTq211StatusGroup, .battery = kTq211Battery, .state = kTq211State, .clock = kTq211Clock,
    .lifetime = kTq211Lifetime, .memory_use = kTq211MemoryUse, .measure_group = kTq211MeasureGroup,
    .temperature = kTq211Temperature, .low = kTq211Low, .high = kTq211High, .humidity = 0, .rh_low = 0,
    .rh_high = 0, .mission_group = kTq211MissionGroup, .description = kTq211Description, .start = kTq211Start,
    .duration = kTq211Duration, .interval = kTq211Interval, .memory_full = kTq211MemoryFull, .t_logging = 0,
    .rh_logging = 0, .history_header = kTq211HistoryHeader, .history_from = kTq211HistoryFrom,
    .history_to = kTq211HistoryTo, .history_samples = kTq211HistorySamples,
    .histogram_header = kTq211HistogramHeader, .histogram_from = kTq211HistogramFrom,
    .histogram_to = kTq211HistogramTo, .histogram_samples = kTq211HistogramSamples};

// A control only some models have: 0 for the others.
constexpr int only(bool present, int id) { return present ? id : 0; }

// The three Kapsel forms share their ids.
constexpr ButtonViewIds kapsel_ids(ButtonKind kind) {
    // The DS1921 alone gets the histogram, the DS1922 and DS1923 the temperature logging box, and
    // the DS1923 also the humidity controls. It has to stay constexpr, as the layouts below are
    // built from its result at compile time.
    const bool ds1921 = kind == ButtonKind::kDs1921;
    const bool ds1923 = kind == ButtonKind::kDs1923;
    return {.identity = kKapselIdentity, .rom = kKapselRom, .name = kKapselName, .reader = kKapselReader,
            .status_group = kKapselStatusGroup, .battery = kKapselBattery, .state = kKapselState,
            .clock = kKapselClock, .lifetime = kKapselLifetime, .memory_use = kKapselMemoryUse,
            .measure_group = kKapselMeasureGroup, .temperature = kKapselTemperature, .low = kKapselLow,
            .high = kKapselHigh, .humidity = only(ds1923, kKapselHumidity), .rh_low = only(ds1923, kKapselRhLow),
            .rh_high = only(ds1923, kKapselRhHigh), .mission_group = kKapselMissionGroup,
            .description = kKapselDescription, .start = kKapselStart, .duration = kKapselDuration,
            .interval = kKapselInterval, .memory_full = kKapselMemoryFull, .t_logging = only(!ds1921, kKapselTLogging),
            .rh_logging = only(ds1923, kKapselRhLogging), .history_header = kKapselHistoryHeader,
            .history_from = kKapselHistoryFrom, .history_to = kKapselHistoryTo,
            .history_samples = kKapselHistorySamples, .histogram_header = only(ds1921, kKapselHistogramHeader),
            .histogram_from = only(ds1921, kKapselHistogramFrom), .histogram_to = only(ds1921, kKapselHistogramTo),
            .histogram_samples = only(ds1921, kKapselHistogramSamples)};
}

constexpr ButtonViewIds k_ds1921_ids = kapsel_ids(ButtonKind::kDs1921);
constexpr ButtonViewIds k_ds1922_ids = kapsel_ids(ButtonKind::kDs1922);
constexpr ButtonViewIds k_ds1923_ids = kapsel_ids(ButtonKind::kDs1923);

// Both text tables are filled by position, so their entries must follow the member order of
// ButtonViewTexts. A 0 stands for a text that model's branch never loads: the key wait is read
// only for the TQ-211, the due start only for the DS1922 and DS1923.
constexpr ButtonViewTexts k_tq211_texts{kTq211BatteryOk,
                                        kTq211BatteryLow,
                                        kTq211LastMission,
                                        kTq211LoggingOff,
                                        kTq211CurrentMission,
                                        kTq211Logging,
                                        kTq211KeyWait,
                                        {kTq211StartInSeconds, kTq211StartInMinutes, kTq211StartInHours},
                                        kTq211Overwrite,
                                        kTq211StopWhenFull,
                                        kTq211MemoryFullAlarm,
                                        kTq211DescriptionText,
                                        0};
constexpr ButtonViewTexts k_kapsel_texts{kKapselBatteryOk,
                                         kKapselPowerFault,
                                         kKapselLastMission,
                                         kKapselLoggingOff,
                                         kKapselCurrentMission,
                                         kKapselLogging,
                                         0,
                                         {kKapselStartInSeconds, kKapselStartInMinutes, kKapselStartInHours},
                                         kKapselOverwrite,
                                         kKapselStopWhenFull,
                                         kKapselMemoryFullAlarm,
                                         kKapselDescriptionText,
                                         kKapselStartDue};

// ButtonSecondsText picks the entry by size and passes one number more at each step, from one for
// seconds to four for days. The strings must hold matching placeholders in that order.
constexpr unsigned k_duration_messages[4] = {kButtonDurationSeconds, kButtonDurationMinutes, kButtonDurationHours,
                                             kButtonDurationDays};
constexpr unsigned k_interval_messages[4] = {kButtonIntervalSeconds, kButtonIntervalMinutes, kButtonIntervalHours,
                                             kButtonIntervalDays};

// The DS1921's chip variants, each with its own title.
constexpr uint32_t k_ds1921h_variant = 1266, k_ds1921z_variant = 946, k_ds1921g_variant = 0xFFFF;

// Decides the interval's unit, where the capacity comes from and whether temperature thresholds
// can be greyed. It must agree with the model's minutes flag, which ButtonStopTime uses for the
// same mission; otherwise the window's history and histogram times would use different units.
bool seconds_model(ButtonKind kind) { return kind == ButtonKind::kDs1922 || kind == ButtonKind::kDs1923; }

wxString time_text(int64_t time) {
    // All bits set: no time at all.
    if (time == -1) return "????.??.?? ??:??:?? ";
    wxString text;
    FormatDateTime(text, time, true);
    return text + " ";
}

struct Cells {
    std::vector<FormCell> list;
    // Leaving an id out of the list is not the same as adding it with an empty text: without an
    // entry, the control gets no instruction in this pass.
    void add(int id, const wxString &text, bool enabled = true, bool alarm = false, wxColour colour = {},
             wxString tooltip = {}) {
        if (id != 0) list.push_back({id, text, enabled, alarm, colour, tooltip});
    }
    // A value's caption, greyed with it.
    void caption(int id, const char *text, bool enabled) {
        // The label's id is the display's id plus k_button_caption, the same offset Layout::value
        // gives it. The text is translated here, so callers pass it untranslated.
        if (id != 0) list.push_back({id + k_button_caption, Tr(text), enabled});
    }
};

// The first and last sample the history memory keeps.
void history_span(const ButtonStatus &s, uint32_t n, int64_t interval, int64_t &first, int64_t &last) {
    // With 10 samples a minute apart and n = 4, a rolled-over memory holds the newest four: last
    // is start + 540 s and first is start + 360 s. Without rollover it holds the oldest four, from
    // the start to start + 180 s. With no samples both ends fall on the start.
    const int64_t kept = n > 0 ? n - 1 : 0;
    const int64_t all = s.mission_samples > 0 ? s.mission_samples - 1 : 0;
    if (s.rollover) {
        last = s.mission_start + all * interval;
        first = last - kept * interval;
    } else {
        first = s.mission_start;
        last = first + kept * interval;
    }
}

}  // namespace

const ButtonViewIds &ButtonViewIdsOf(ButtonKind kind) {
    switch (kind) {
    case ButtonKind::kTq211: return k_tq211_ids;
    case ButtonKind::kDs1921: return k_ds1921_ids;
    case ButtonKind::kDs1922: return k_ds1922_ids;
    case ButtonKind::kDs1923: return k_ds1923_ids;
    }
    // Reached only for a value outside the enumeration; the switch covers the four kinds, so a new
    // kind needs a case of its own or it would get the TQ-211's ids.
    return k_tq211_ids;
}

const ButtonViewTexts &ButtonViewTextsOf(ButtonKind kind) {
    return kind == ButtonKind::kTq211 ? k_tq211_texts : k_kapsel_texts;
}

// A full minute still counts as seconds here: 60 is shown as 60 seconds, 61 as 1 and 1, and 3725
// as 1, 2 and 5 in the hours form. ButtonSecondsText changes form one second earlier.
wxString ButtonCountdownText(const ButtonViewTexts &t, uint32_t s) {
    constexpr uint32_t hour = k_seconds_per_hour;
    if (s <= 60) return wxString::Format(LoadString(t.countdown[0]), s);
    if (s < hour) return wxString::Format(LoadString(t.countdown[1]), s / 60, s % 60);
    return wxString::Format(LoadString(t.countdown[2]), s / hour, (s % hour) / 60, s % 60);
}

// Smaller units are zero-padded once a larger one leads: 59 gives "59 min ", 1501 gives "1 d 01 h
// 01 min ".
wxString ButtonMinutesText(uint32_t d) {
    constexpr uint32_t day = k_minutes_per_day;
    if (d < 60) return wxString::Format("%u min ", d);
    if (d < day) return wxString::Format("%u h %02u min ", d / 60, d % 60);
    return wxString::Format("%u d %02u h %02u min ", d / day, (d % day) / 60, d % 60);
}

// The array reference accepts only a table of exactly four messages, so no index below can run
// past it. 90061 s takes the last one with 1, 1, 1 and 1.
wxString ButtonSecondsText(uint32_t s, const unsigned (&m)[4]) {
    constexpr uint32_t hour = k_seconds_per_hour, day = k_seconds_per_day;
    if (s < 60) return wxString::Format(LoadString(m[0]), s);
    if (s < hour) return wxString::Format(LoadString(m[1]), s / 60, s % 60);
    if (s < day) return wxString::Format(LoadString(m[2]), s / hour, (s % hour) / 60, s % 60);
    return wxString::Format(LoadString(m[3]), s / day, (s % day) / hour, (s % hour) / 60, s % 60);
}

// Returns an empty text when full is set, and the caller then supplies the message. Samples equal
// to the capacity are not yet full and give 100.0 %.
wxString ButtonMemoryUseText(uint32_t samples, uint32_t capacity, bool &full) {
    // A memory of no capacity is full with its first sample.
    full = samples > capacity;
    if (full) return wxString();
    // The share is counted in tenths of a percent, and adding half the capacity rounds it to the
    // nearest: 1 of 3 gives (1000 + 1) / 3 = 333, or 33.3 %. The product is taken in 64 bits
    // because a 32-bit one would wrap above 4294967 samples.
    const uint64_t p = capacity > 0 ? (uint64_t{samples} * 1000 + capacity / 2) / capacity : 0;
    return FormatFixedPoint(static_cast<int32_t>(p), 1, "%", CSTR_FIXED_TRAIL_BLANK);
}

wxString ButtonValueText(int32_t v, bool hundredths, const char *unit, bool sign) {
    // The sign is split off before dividing, since -5 / 10 is 0 and the minus of -0.5 would be
    // lost. Widening first lets even the smallest int32_t have a magnitude. In tenths 215 gives
    // 21.5, in hundredths 2150 gives 21.50.
    const auto m = static_cast<uint32_t>(std::llabs(static_cast<int64_t>(v)));
    const char *minus = sign && v < 0 ? "-" : "";
    const char separator = GetFormatOptions().DecimalSeparator();
    // The unit goes in as an argument and not as part of the format, so the humidity's "%" is not
    // read as a placeholder.
    return hundredths ? wxString::Format("%s%u%c%02u %s", minus, m / 100, separator, m % 100, Tr(unit))
                      : wxString::Format("%s%u%c%u %s", minus, m / 10, separator, m % 10, Tr(unit));
}

// Works in a fixed order: the blank form without a link, the identity and status, the mission
// state, then the groups that depend on it, and last the measurements. Only the state switch sets
// h and m, so it has to come before everything that tests them. Without a link neither the status
// nor name_chars is read.
std::vector<FormCell> ButtonViewCells(const ButtonModel &model, const ButtonStatus &s, bool communicating,
                                      int name_chars) {
    const ButtonKind kind = model.kind;
    const ButtonViewIds &id = ButtonViewIdsOf(kind);
    const ButtonViewTexts &tx = ButtonViewTextsOf(kind);
    const bool seconds = seconds_model(kind);
    Cells c;
    // Always shown, empty boxes without the link.
    const int always[] = {id.rom, id.name, id.reader, id.battery, id.state, id.clock, id.lifetime, id.temperature,
                          id.humidity};
    if (!communicating) {
        // Together the two lists name the display boxes of all models; ids the model lacks are 0
        // and drop out in add. A new display must join one of them, or it would get no cell when
        // the link is lost. Captions and headers get no cells here.
        for (int cell : always) c.add(cell, wxString(), false);
        const int others[] = {id.description, id.start, id.duration, id.interval, id.memory_full,
                              id.history_from, id.history_to, id.history_samples, id.histogram_from,
                              id.histogram_to, id.histogram_samples, id.memory_use, id.low, id.high,
                              id.rh_low, id.rh_high, id.t_logging, id.rh_logging};
        for (int cell : others) c.add(cell, wxString(), false);
        return c.list;
    }
    // The DS1921's identity by its chip.
    if (kind == ButtonKind::kDs1921) {
        // A variant that matches none of the three leaves title at 0, and then no cell is made for
        // the identity.
        unsigned title = 0;
        if (s.variant == k_ds1921h_variant) title = kKapsel21HTitle;
        if (s.variant == k_ds1921z_variant) title = kKapsel21ZTitle;
        if (s.variant == k_ds1921g_variant) title = kKapsel21GTitle;
        if (title != 0) c.add(id.identity, LoadString(title));
    }
    c.add(id.rom, wxString::FromUTF8(ButtonRomText(s)) + " ");
    c.add(id.name, CViewDeviceData::WrapText(FromCp1250(s.name), name_chars));
    c.add(id.reader, wxString::Format("%d", static_cast<int>(s.reader)));
    c.add(id.battery, LoadString(s.battery_alarm ? tx.battery_flag : tx.ok), true, s.battery_alarm, k_green);
    c.add(id.clock, time_text(s.clock));
    c.add(id.lifetime, wxString::Format("%u ", s.device_samples));

    // The mission's state: caption, text and colour, and whether the
    // history (H) and the mission (M) are shown.
    const int state = ButtonMissionStateOf(kind, s);
    bool h = false, m = false;
    // The second modulo keeps the result within 0 to 59 for a negative clock too: -1 gives 59, 125
    // gives 5. The countdowns below rely on that range.
    const uint32_t clock_seconds = static_cast<uint32_t>(((s.clock % 60) + 60) % 60);
    unsigned group_caption = 0;  // 0: the caption stays
    // Sets the state cell at once but only notes the group's caption, because the caption's cell
    // also needs m, which is final only after the switch.
    auto state_text = [&](unsigned caption, const wxString &text, const wxColour &colour) {
        group_caption = caption;
        c.add(id.state, text, true, false, colour);
    };
    // An idle logger shows neither group, a waiting one the mission without a history, and an
    // ended or logging one both.
    switch (state) {
    case k_button_idle: state_text(tx.last_caption, LoadString(tx.off), k_red); break;
    case k_button_ended:
        state_text(tx.last_caption, LoadString(tx.off), k_red);
        h = m = true;
        break;
    case k_button_logging:
        state_text(tx.current_caption, LoadString(tx.logging), k_green);
        h = m = true;
        break;
    case k_button_waiting:
    case k_button_waiting2: {
        m = true;
        // For the TQ-211 k_button_waiting means armed for the key and k_button_waiting2 a running
        // delay. The DS1922 and DS1923 use k_button_waiting for the delay and k_button_waiting2
        // for the alarm, so the kind must be tested along with the state.
        if (kind == ButtonKind::kTq211 && state == k_button_waiting) {
            state_text(tx.current_caption, LoadString(tx.key_wait), k_blue);
        } else if (kind == ButtonKind::kTq211 || kind == ButtonKind::kDs1921) {
            // Here the rest of the current minute comes on top of the delay: a delay of 2 at 15
            // seconds past gives 3 * 60 - 15 = 165 s, a delay of 0 gives 45 s. The delay is
            // widened before the addition so that it cannot wrap in 32 bits.
            const int64_t left = (int64_t{s.start_delay} + 1) * 60 - clock_seconds;
            const auto sec = static_cast<uint32_t>(std::max<int64_t>(left, 0));
            // The DS1921 leaves the text at a whole minute without a delay.
            if (kind == ButtonKind::kDs1921 && (sec == 0 || sec == 60) && s.start_delay == 0)
                group_caption = tx.current_caption;
            else
                state_text(tx.current_caption, ButtonCountdownText(tx, sec), k_blue);
        } else if (state == k_button_waiting2) {
            state_text(tx.current_caption, LoadString(kKapselAlarmWait), k_blue);  // waiting for the alarm
        } else {
            // Unlike the branch above, no extra minute is added: a delay of 2 at 15 seconds past
            // gives 105 s. A delay of 0 gives -15, which is raised to 0 before the unsigned cast
            // could turn it into a huge number, and the due text appears instead of a countdown.
            const int64_t left = int64_t{s.start_delay} * 60 - clock_seconds;
            const auto sec = static_cast<uint32_t>(std::max<int64_t>(left, 0));
            state_text(tx.current_caption,
                       (sec == 0 || sec == 60) && s.start_delay == 0 ? LoadString(tx.start_due)
                                                                     : ButtonCountdownText(tx, sec),
                       k_blue);
        }
        break;
    }
    default: break;
    }

    // What the history and the mission groups enable.
    c.add(id.history_header, Tr("Historia"), h);
    c.add(id.histogram_header, Tr("Histogram (bezpośrednio z rejestratora)"), h);
    // The caption is sent even when the DS1921 leaves its state text alone, as that branch sets
    // group_caption itself.
    if (group_caption != 0) c.add(id.mission_group, LoadString(group_caption), m);
    // One row per caption with the flag of the group it belongs to. N_ only marks a text for
    // translation; Cells::caption looks the translation up. Rows whose id is 0 for this model have
    // no effect.
    const struct {
        int cell;
        const char *caption;
        bool on;
    } captions[] = {
        {id.start, N_("Czas rozpoczęcia:"), h},       {id.duration, N_("Czas trwania rejestracji:"), h},
        {id.history_from, N_("Czas od:"), h},         {id.history_to, N_("Czas do:"), h},
        {id.history_samples, N_("Ilość próbek w historii pomiarów:"), h},
        {id.histogram_from, N_("Czas od:"), h},       {id.histogram_to, N_("Czas do:"), h},
        {id.histogram_samples, N_("Ilość próbek w histogramie:"), h},
        {id.memory_use, N_("Zajętość pamięci historii pomiarów:"), h},
        {id.description, "Opis:", m},             {id.interval, "Interwał rejestracji:", m},
        {id.memory_full, "Po zapełnieniu pamięci:", m},
        {id.t_logging, N_("Rejestracja temperatury"), m}, {id.rh_logging, N_("Rejestracja wilgotności"), m},
    };
    for (const auto &cap : captions) c.caption(cap.cell, cap.caption, cap.on);

    // The DS1922 and DS1923 report their capacity in the status, the others take the model's
    // header_cap. A header_cap of 0 means no limit to ButtonStopTime but would be a memory of no
    // samples here, so a model with minute intervals needs a real figure.
    const uint32_t capacity = seconds ? s.capacity : model.header_cap;
    const int64_t interval = int64_t{s.sample_rate} * (seconds ? 1 : 60);
    if (h) {
        // The samples still in the history memory, at most its capacity; mission_samples goes on
        // counting beyond that after a rollover.
        const uint32_t n = std::min(s.mission_samples, capacity);
        c.add(id.start, time_text(s.mission_start));
        if (seconds) {
            // Spans all samples of the mission, not just the kept ones: 5 samples at 30 s last 120
            // s. The product is formed in 64 bits and held to UINT32_MAX, since ButtonSecondsText
            // takes 32 bits and the cast would otherwise wrap.
            const int64_t d = s.mission_samples > 0 ? int64_t{s.mission_samples - 1} * s.sample_rate : 0;
            c.add(id.duration, ButtonSecondsText(static_cast<uint32_t>(std::min<int64_t>(d, UINT32_MAX)),
                                                 k_duration_messages));
        } else {
            // The models with minute intervals count only the kept samples: 3 at 10 minutes give
            // 20 min. The test for n keeps n - 1 from wrapping at zero.
            c.add(id.duration, ButtonMinutesText(n > 0 ? s.sample_rate * (n - 1) : 0));
            c.add(id.histogram_from, time_text(s.mission_start));
            // The histogram's end is asked for uncapped, to match the uncapped sample count beside
            // it; the history's span below stops at the capacity unless the memory rolls over.
            c.add(id.histogram_to, time_text(ButtonStopTime(model, s, false)));
            c.add(id.histogram_samples, wxString::Format("%u ", s.mission_samples));
        }
        int64_t first = 0, last = 0;
        history_span(s, n, interval, first, last);
        c.add(id.history_from, time_text(first));
        c.add(id.history_to, time_text(last));
        c.add(id.history_samples, wxString::Format("%u ", n));
        bool full = false;
        const wxString use = ButtonMemoryUseText(s.mission_samples, capacity, full);
        // ButtonMemoryUseText fills full as it builds the text, so it has to run in its own
        // statement before this one. The flag then picks the message and marks the cell as an
        // alarm.
        c.add(id.memory_use, full ? LoadString(tx.full) + " " : use, true, full);
    } else {
        // The same displays the branch above fills. One added there belongs here too, or it would
        // get no cell once the history is gone.
        for (int cell : {id.start, id.duration, id.histogram_from, id.histogram_to, id.histogram_samples,
                         id.history_from, id.history_to, id.history_samples, id.memory_use})
            c.add(cell, wxString(), false);
    }
    if (m) {
        const wxString description = FromCp1250(s.description);
        // The description is an argument of the tooltip's format, so a percent sign typed by the
        // user stays plain text.
        c.add(id.description, description, true, false, {},
              wxString::Format(LoadString(tx.description_tooltip), description));
        c.add(id.interval, seconds ? ButtonSecondsText(s.sample_rate, k_interval_messages)
                                   : wxString::Format("%u min ", s.sample_rate));
        c.add(id.memory_full, LoadString(s.rollover ? tx.overwrite : tx.stop) + " ");
        // The resolution counts only while the quantity is logged; a switched-off one reads as off
        // whatever hi_res holds.
        auto logging = [](const ButtonQuantity &q) {
            return LoadString(q.logging ? (q.hi_res ? kButtonLoggingHighRes : kButtonLoggingLowRes) : kButtonLoggingOff);
        };
        c.add(id.t_logging, logging(s.t));
        c.add(id.rh_logging, logging(s.rh));
    } else {
        for (int cell : {id.description, id.interval, id.memory_full, id.t_logging, id.rh_logging})
            c.add(cell, wxString(), false);
    }

    // The measurements; a DS1922's threshold shows only while its alarm is on.
    c.add(id.temperature, ButtonValueText(s.t.value, s.t.hi_res, k_celsius));
    c.add(id.humidity, ButtonValueText(s.rh.value, s.rh.hi_res, "%"));
    const bool switched = seconds;
    c.add(id.low, ButtonValueText(s.t.low, false, k_celsius), !switched || s.t.low_enabled, s.t.low_occurred);
    c.add(id.high, ButtonValueText(s.t.high, false, k_celsius), !switched || s.t.high_enabled, s.t.high_occurred);
    // Humidity thresholds are written without a sign. They need no test for switched, because only
    // the DS1923 has these controls and its alarms can be turned off.
    c.add(id.rh_low, ButtonValueText(s.rh.low, false, "%", false), s.rh.low_enabled, s.rh.low_occurred);
    c.add(id.rh_high, ButtonValueText(s.rh.high, false, "%", false), s.rh.high_enabled, s.rh.high_occurred);
    return c.list;
}

namespace {

// A form's layout: identity, status, measurements, the mission with its
// history and (TQ-211, DS1921) histogram.
struct Layout {
    // The form windows take a pointer and the count n, so the unused tail of the array is never
    // passed as items. The layouts are constant expressions: an item beyond the 96th stops the
    // build instead of overrunning the array.
    std::array<FormItem, 96> items{};
    size_t n = 0;
    constexpr void add(const FormItem &item) { items[n++] = item; }
    // Label and display are added as a pair or not at all, which keeps a two-column group in step
    // when a model lacks the control.
    constexpr void value(int id, const char *caption, unsigned tooltip, unsigned alarm = 0, int width = 0) {
        if (id == 0) return;
        add({.kind = FormItem::kLabel, .id = id + k_button_caption, .text = caption});
        add({.kind = FormItem::kDisplay, .id = id, .width = width, .tooltip = tooltip, .alarm_tooltip = alarm});
    }
};

// Tooltips, in the order of the cells below.
struct Tips {
    unsigned rom, name, reader, battery, state, clock, lifetime, memory_use, temperature, low, low_alarm, high,
        high_alarm, description, start, duration, interval, memory_full, from, to, samples, h_from, h_to, h_samples;
};

// All members are plain unsigned, so a misplaced entry still compiles and shows its text at the
// wrong control. Each alarm tooltip comes right after the normal one of its threshold.
constexpr Tips k_tq211_tips{
    kTq211RomTip,         kTq211NameTip,          kTq211ReaderTip,      kTq211BatteryTip,
    kTq211StateTip,       kTq211ClockTip,         kTq211LifetimeTip,    kTq211MemoryUseTip,
    kTq211TemperatureTip, kTq211LowTip,           kTq211LowAlarmTip,    kTq211HighTip,
    kTq211HighAlarmTip,   kTq211DescriptionTip,   kTq211StartTip,       kTq211DurationTip,
    kTq211IntervalTip,    kTq211MemoryFullTip,    kTq211FromTip,        kTq211ToTip,
    kTq211SamplesTip,     kTq211HistogramFromTip, kTq211HistogramToTip, kTq211HistogramSamplesTip};
constexpr Tips k_kapsel_tips{
    kKapselRomTip,         kKapselNameTip,          kKapselReaderTip,      kKapselBatteryTip,
    kKapselStateTip,       kKapselClockTip,         kKapselLifetimeTip,    kKapselMemoryUseTip,
    kKapselTemperatureTip, kKapselLowTip,           kKapselLowAlarmTip,    kKapselHighTip,
    kKapselHighAlarmTip,   kKapselDescriptionTip,   kKapselStartTip,       kKapselDurationTip,
    kKapselIntervalTip,    kKapselMemoryFullTip,    kKapselFromTip,        kKapselToTip,
    kKapselSamplesTip,     kKapselHistogramFromTip, kKapselHistogramToTip, kKapselHistogramSamplesTip};

// Items are added in the order they stand in the form, each group item ahead of its content. The
// controls of a group have to make up whole rows of its column count, so a control added alone
// would shift those after it.
constexpr Layout layout(const ButtonViewIds &id, const Tips &t, bool tq211) {
    Layout l;
    l.add({.kind = FormItem::kGroup, .id = id.identity,
           .text = tq211 ? N_("Rejestrator ZI-211") : N_("Rejestrator 'Kapsel'"), .columns = 2});
    l.value(id.rom, "Nr seryjny:", t.rom);
    l.value(id.name, "Nazwa:", t.name, 0, 40);
    l.value(id.reader, tq211 ? N_("Nr seryjny interfejsu:") : N_("Numer seryjny interfejsu:"), t.reader);
    l.add({.kind = FormItem::kGroup, .id = id.status_group, .text = N_("Status"), .columns = 2});
    // This caption and the state's carry no id, because ButtonViewCells never changes them. The
    // battery's display is added directly since value() has no parameter for an alarm colour.
    l.add({.kind = FormItem::kLabel, .text = N_("Bateria:")});
    l.add({.kind = FormItem::kDisplay, .id = id.battery, .tooltip = t.battery, .alarm_rgb = 0xFF0000});
    l.add({.kind = FormItem::kLabel, .text = N_("Aktualny stan:")});
    l.add({.kind = FormItem::kDisplay, .id = id.state, .width = 30, .tooltip = t.state});
    l.value(id.clock, "Data i czas:", t.clock, 0, 20);
    l.value(id.lifetime, N_("Całkowita ilość zarejestrowanych próbek:"), t.lifetime);
    l.value(id.memory_use, N_("Zajętość pamięci historii pomiarów:"), t.memory_use);
    l.add({.kind = FormItem::kGroup, .id = id.measure_group, .text = N_("Pomiary"), .columns = 4});
    // An empty corner and three headings fill the first row of four; each quantity then brings its
    // name, result, lower and upper threshold.
    l.add({.kind = FormItem::kSpace});
    l.add({.kind = FormItem::kLabel, .text = N_("wynik")});
    l.add({.kind = FormItem::kLabel, .text = N_("alarm dolny")});
    l.add({.kind = FormItem::kLabel, .text = N_("alarm górny")});
    l.add({.kind = FormItem::kLabel, .text = N_("Temperatura:")});
    l.add({.kind = FormItem::kDisplay, .id = id.temperature, .align = 2, .tooltip = t.temperature});
    l.add({.kind = FormItem::kDisplay, .id = id.low, .align = 2, .tooltip = t.low, .alarm_tooltip = t.low_alarm});
    l.add({.kind = FormItem::kDisplay, .id = id.high, .align = 2, .tooltip = t.high, .alarm_tooltip = t.high_alarm});
    // The whole row hangs on one id, as add() would otherwise create displays with the id 0 on the
    // models without humidity.
    if (id.humidity != 0) {
        l.add({.kind = FormItem::kLabel, .text = N_("Wilgotność:")});
        l.add({.kind = FormItem::kDisplay, .id = id.humidity, .align = 2, .tooltip = kKapselHumidityTip});
        l.add({.kind = FormItem::kDisplay,
               .id = id.rh_low,
               .align = 2,
               .tooltip = kKapselRhLowTip,
               .alarm_tooltip = kKapselRhLowAlarmTip});
        l.add({.kind = FormItem::kDisplay,
               .id = id.rh_high,
               .align = 2,
               .tooltip = kKapselRhHighTip,
               .alarm_tooltip = kKapselRhHighAlarmTip});
    }
    l.add({.kind = FormItem::kColumn});
    l.add({.kind = FormItem::kGroup, .id = id.mission_group, .text = N_("Aktualna rejestracja"), .columns = 2});
    l.value(id.description, "Opis:", t.description, 0, 40);
    l.value(id.start, N_("Czas rozpoczęcia:"), t.start, 0, 20);
    l.value(id.duration, N_("Czas trwania rejestracji:"), t.duration, 0, 20);
    l.value(id.interval, "Interwał rejestracji:", t.interval);
    l.value(id.memory_full, "Po zapełnieniu pamięci:", t.memory_full);
    // These two pairs vanish in value() for models whose id is 0, so the Kapsel tooltips can be
    // named here although the TQ-211 uses this function too.
    l.value(id.t_logging, N_("Rejestracja temperatury"), kKapselTLoggingTip, 0, 20);
    l.value(id.rh_logging, N_("Rejestracja wilgotności"), kKapselRhLoggingTip, 0, 20);
    // The header keeps its id without the caption offset, since ButtonViewCells greys it under
    // that id directly. The space after it completes the two-column row.
    l.add({.kind = FormItem::kLabel, .id = id.history_header, .text = N_("Historia"), .bold = true});
    l.add({.kind = FormItem::kSpace});
    l.value(id.history_from, N_("Czas od:"), t.from, 0, 20);
    l.value(id.history_to, N_("Czas do:"), t.to, 0, 20);
    l.value(id.history_samples, N_("Ilość próbek w historii pomiarów:"), t.samples);
    // The pairs inside would drop out by themselves, but the header and its space are added
    // directly and need this test.
    if (id.histogram_header != 0) {
        l.add({.kind = FormItem::kLabel, .id = id.histogram_header, .text = N_("Histogram (bezpośrednio z rejestratora)"),
               .bold = true});
        l.add({.kind = FormItem::kSpace});
        l.value(id.histogram_from, N_("Czas od:"), t.h_from, 0, 20);
        l.value(id.histogram_to, N_("Czas do:"), t.h_to, 0, 20);
        l.value(id.histogram_samples, N_("Ilość próbek w histogramie:"), t.h_samples);
    }
    return l;
}

// These objects live as long as the program, which the form windows below depend on: they keep
// pointers into the items.
constexpr Layout k_tq211_layout = layout(k_tq211_ids, k_tq211_tips, true);
constexpr Layout k_ds1921_layout = layout(k_ds1921_ids, k_kapsel_tips, false);
constexpr Layout k_ds1922_layout = layout(k_ds1922_ids, k_kapsel_tips, false);
constexpr Layout k_ds1923_layout = layout(k_ds1923_ids, k_kapsel_tips, false);

// The model is a template argument, so each one gets a plain function of its own that fits the
// cells member and needs no stored context.
template <const ButtonModel &Model>
std::vector<FormCell> cells_of(CDeviceGeneric &device, bool communicating) {
    // The cast is not checked at run time: these forms may only be opened for a device that is a
    // CDeviceButton.
    auto &button = static_cast<CDeviceButton &>(device);
    const std::optional<ButtonStatus> status = button.CopyStatus();
    // Without a status the blank form is built. The empty ButtonStatus and the width of 0 are only
    // placeholders, as that path returns before using them.
    if (!status) return ButtonViewCells(Model, ButtonStatus{}, false, 0);
    // The name wraps at 40 characters, the width its display has in the layout; change both
    // together.
    return ButtonViewCells(Model, *status, communicating, 40);
}

}  // namespace

const FormWindow k_tq211_form{.layout = {k_tq211_layout.items.data(), k_tq211_layout.n},
                              .cells = cells_of<k_tq211_model>, .caption = kTq211WindowCaption};
const FormWindow k_ds1921_form{.layout = {k_ds1921_layout.items.data(), k_ds1921_layout.n},
                               .cells = cells_of<k_ds1921_model>, .caption = kKapselWindowCaption};
const FormWindow k_ds1922_form{.layout = {k_ds1922_layout.items.data(), k_ds1922_layout.n},
                               .cells = cells_of<k_ds1922_model>, .caption = kKapselWindowCaption};
const FormWindow k_ds1923_form{.layout = {k_ds1923_layout.items.data(), k_ds1923_layout.n},
                               .cells = cells_of<k_ds1923_model>, .caption = kKapselWindowCaption};
