// The button loggers' device windows: one form per model over its layout,
// and the cells worked out from a copy of the status by plain functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvxcwin/devices/framework/CViewDeviceForm.h"
#include "qvxcwin/devices/buttons/ButtonStatus.h"

// The value cells of a model's form (0: the form has none).
struct ButtonViewIds {
    int identity, rom, name, reader, status_group, battery, state, clock, lifetime, memory_use;
    int measure_group, temperature, low, high, humidity, rh_low, rh_high;
    int mission_group, description, start, duration, interval, memory_full, t_logging, rh_logging;
    int history_header, history_from, history_to, history_samples;
    int histogram_header, histogram_from, histogram_to, histogram_samples;
};

// A value cell's caption is its own control: the cell's id and this.
constexpr int k_button_caption = 10000;

// Texts and colours of the state line's cells (string ids).
struct ButtonViewTexts {
    unsigned ok, battery_flag, last_caption, off, current_caption, logging, key_wait;
    unsigned countdown[3];
    unsigned overwrite, stop, full, description_tooltip;
    unsigned start_due;  // the DS1922's "Oczekiwanie na start misji"
};

const ButtonViewIds &ButtonViewIdsOf(ButtonKind kind);
const ButtonViewTexts &ButtonViewTextsOf(ButtonKind kind);

// "start za ..." of the seconds to the start.
wxString ButtonCountdownText(const ButtonViewTexts &texts, uint32_t seconds);
// Durations: minutes ("%u h %02u min ") or seconds by the four messages.
wxString ButtonMinutesText(uint32_t minutes);
wxString ButtonSecondsText(uint32_t seconds, const unsigned (&messages)[4]);
// "50.0 % " of the history memory, or "PEŁNA " (alarm) past its capacity.
wxString ButtonMemoryUseText(uint32_t samples, uint32_t capacity, bool &full);
// "-0.5 °C" of tenths or hundredths.
wxString ButtonValueText(int32_t value, bool hundredths, const char *unit, bool sign = true);

// Every cell of the model's form for the status; name_chars is the name
// cell's width in characters (0: no wrapping).
std::vector<FormCell> ButtonViewCells(const ButtonModel &model, const ButtonStatus &status, bool communicating,
                                      int name_chars);

extern const FormWindow k_tq211_form;
extern const FormWindow k_ds1921_form;
extern const FormWindow k_ds1922_form;
extern const FormWindow k_ds1923_form;
