/*
 * Turns a status record of the TQ-212 into the captions, values, greying and alarm marks of its
 * status window. k_tq212_form ties the fixed layout to cells_of, which fetches a copy of the
 * device's status and hands it to Tq212FormCells. Cells find their controls by id, so a display
 * that is to be filled needs its id in both the layout and the cells. The link state and the
 * humidity channel decide what is shown, and a missing status is treated like a link that is down.
 */
#include "qvxcwin/devices/recorders/Tq212StatusForm.h"

#include <cstdlib>

#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/recorders/CDeviceTQ212.h"
#include "qvxcwin/devices/recorders/RecorderIds.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

using I = FormItem;

// The item counts follow each group's columns: Alarmy has 7, filled per quantity by caption, Min,
// value, unit, Max, value, unit, so an item added or dropped in the middle would put the later
// ones out of step. Items without an id, such as the Min and Max labels, are not touched by
// Tq212FormCells.
constexpr FormItem k_layout[] = {
    {.kind = I::kGroup, .text = N_("Wyniki pomiarów"), .columns = 3},
    {.kind = I::kLabel, .text = N_("Temperatura:")},
    {.kind = I::kDisplay, .id = kTq212Temperature, .align = 2},
    {.kind = I::kLabel, .text = N_("°C")},
    {.kind = I::kLabel, .id = kTq212HumidityLabel, .text = N_("Wilgotność:")},
    {.kind = I::kDisplay, .id = kTq212Humidity, .align = 2},
    {.kind = I::kLabel, .id = kTq212HumidityUnit, .text = "%"},

    {.kind = I::kGroup, .text = N_("Alarmy"), .columns = 7},
    {.kind = I::kLabel, .text = N_("Temperatura:")},
    {.kind = I::kLabel, .text = N_("Min:")},
    {.kind = I::kDisplay, .id = kTq212TempMin, .width = 6, .align = 2},
    {.kind = I::kLabel, .text = N_("°C")},
    {.kind = I::kLabel, .text = N_("Max:")},
    {.kind = I::kDisplay, .id = kTq212TempMax, .width = 6, .align = 2},
    {.kind = I::kLabel, .text = N_("°C")},
    {.kind = I::kLabel, .id = kTq212HumAlarmLabel, .text = N_("Wilgotność:")},
    {.kind = I::kLabel, .text = N_("Min:")},
    {.kind = I::kDisplay, .id = kTq212HumMin, .width = 6, .align = 2},
    {.kind = I::kLabel, .id = kTq212HumMinUnit, .text = "%"},
    {.kind = I::kLabel, .text = N_("Max:")},
    {.kind = I::kDisplay, .id = kTq212HumMax, .width = 6, .align = 2},
    {.kind = I::kLabel, .id = kTq212HumMaxUnit, .text = "%"},
    {.kind = I::kLabel, .text = N_("Sygn. alarmowania:")},
    {.kind = I::kDisplay, .id = kTq212Latch, .width = 20},

    {.kind = I::kGroup, .text = N_("Rejestracja danych"), .columns = 2},
    {.kind = I::kLabel, .text = N_("Rejestracja:")},
    {.kind = I::kDisplay, .id = kTq212State, .width = 36},
    {.kind = I::kLabel, .text = N_("Zatrzymanie:")},
    {.kind = I::kDisplay, .id = kTq212End, .width = 36},
    {.kind = I::kLabel, .text = N_("Interwał rejestracji:")},
    {.kind = I::kDisplay, .id = kTq212Interval},
    {.kind = I::kLabel, .text = N_("Ilość rekordów:")},
    {.kind = I::kDisplay, .id = kTq212Records},
    {.kind = I::kLabel, .text = N_("Zajętość pamięci:")},
    {.kind = I::kDisplay, .id = kTq212Memory},
    {.kind = I::kLabel, .text = N_("Po zapełnieniu:")},
    {.kind = I::kDisplay, .id = kTq212WhenFull},
    {.kind = I::kLabel, .text = N_("Dane od:")},
    {.kind = I::kDisplay, .id = kTq212First, .width = 20},
    {.kind = I::kLabel, .text = N_("Dane do:")},
    {.kind = I::kDisplay, .id = kTq212Last, .width = 20},
    {.kind = I::kLabel, .text = N_("Opis:")},
    {.kind = I::kDisplay, .id = kTq212Description, .width = 36},

    {.kind = I::kGroup, .text = N_("Status"), .columns = 2},
    {.kind = I::kLabel, .text = N_("Nazwa:")},
    {.kind = I::kDisplay, .id = kTq212Name, .width = 36},
    {.kind = I::kLabel, .text = N_("Nr seryjny:")},
    {.kind = I::kDisplay, .id = kTq212Serial},
    {.kind = I::kLabel, .text = N_("Wersja:")},
    {.kind = I::kDisplay, .id = kTq212Version, .width = 24},
    {.kind = I::kLabel, .text = N_("Czas ost. kalibr:")},
    {.kind = I::kDisplay, .id = kTq212Calibration, .width = 20},
    {.kind = I::kLabel, .text = N_("Aktualny czas:")},
    {.kind = I::kDisplay, .id = kTq212Clock, .width = 20},
    {.kind = I::kLabel, .text = N_("Napięcie baterii:")},
    {.kind = I::kDisplay, .id = kTq212Battery},
};

// The tooltip of a text from the device: line breaks as three blanks.
wxString tip(unsigned format, wxString text) {
    text.Replace("\r\n", "   ");
    // The format comes from the string table and the device's text goes in as its argument, so a
    // percent sign in a name is not taken for a format specifier.
    return wxString::Format(LoadString(format), text);
}

std::vector<FormCell> cells_of(CDeviceGeneric &device, bool communicating) {
    // The cast gives null for a device of another class, which then ends up like a TQ-212 without
    // a status: a default record with communicating forced to false, so its values come out blank
    // and greyed even when the caller reports a live link.
    auto *recorder = dynamic_cast<CDeviceTQ212 *>(&device);
    const std::optional<Tq212Status> status = recorder != nullptr ? recorder->CopyStatus() : std::nullopt;
    return Tq212FormCells(status.value_or(Tq212Status()), communicating && status.has_value());
}

}  // namespace

const FormWindow k_tq212_form{.layout = k_layout, .cells = cells_of, .caption = kTq212WindowCaption};

std::vector<FormCell> Tq212FormCells(const Tq212Status &s, bool c) {
    // Channel 1 is the humidity and channel 0 the temperature in the calls below. h already
    // includes c, so the humidity cells need no second test of the link.
    const bool h = c && s.IsChannelPresent(1);
    const bool log_known = s.LogWord() != -1;
    std::vector<FormCell> cells;
    // The text argument is worked out before the call even when the cell is disabled, so the
    // getters below also run on a default record. The returned reference serves to set tooltip or
    // colour at once; the next push_back may move the cells and leave it dangling.
    auto add = [&](int id, bool enabled, wxString text = wxString(), bool alarm = false) -> FormCell & {
        cells.push_back({.id = id, .text = enabled ? text : wxString(), .enabled = enabled, .alarm = alarm && enabled});
        return cells.back();
    };
    const char d = GetFormatOptions().DecimalSeparator();

    const int16_t t = s.Temperature();
    const wxString out_of_range = Tq212OutOfRangeText(t);
    const wxString t_text = !out_of_range.empty() ? out_of_range : Tq212TenthsText(t);
    add(kTq212Temperature, c, t_text, s.HasMeasurementError(0)).tooltip = Tr("Aktualny wynik pomiaru temperatury");
    add(kTq212Humidity, h, h ? Tq212TenthsText(s.Humidity()) : wxString(), s.HasMeasurementError(1)).tooltip =
        Tr("Aktualny wynik pomiaru wilgotności");
    // The humidity's statics keep their captions, greyed without it.
    for (const auto &[id, caption] : {std::pair{kTq212HumidityLabel, "Wilgotność:"}, std::pair{kTq212HumidityUnit, "%"},
                                      std::pair{kTq212HumAlarmLabel, "Wilgotność:"}, std::pair{kTq212HumMinUnit, "%"},
                                      std::pair{kTq212HumMaxUnit, "%"}})
        cells.push_back({.id = id, .text = Tr(caption), .enabled = h});
    // The alarm mark goes on the limit that was crossed, not on the measured value: below the low
    // threshold marks Min, above the high one marks Max.
    add(kTq212TempMin, c, Tq212TenthsText(s.LowThreshold(0)), s.IsBelowLow(0)).tooltip =
        Tr("Dolny próg przekroczenia alarmu temperatury");
    add(kTq212TempMax, c, Tq212TenthsText(s.HighThreshold(0)), s.IsAboveHigh(0)).tooltip =
        Tr("Górny próg przekroczenia alarmu temperatury");
    add(kTq212HumMin, h, Tq212TenthsText(s.LowThreshold(1)), s.IsBelowLow(1)).tooltip =
        Tr("Dolny próg przekroczenia alarmu wilgotności");
    add(kTq212HumMax, h, Tq212TenthsText(s.HighThreshold(1)), s.IsAboveHigh(1)).tooltip =
        Tr("Górny próg przekroczenia alarmu wilgotności");
    add(kTq212Latch, c, s.GetLatchText() + " ").tooltip = LoadString(kTq212LatchTip);

    // LogWord and LogFill use -1 for not known. One known value is enough for the start text and
    // the interval, while records and memory need LogWord itself: with LogWord -1 and LogFill 0
    // the first two are shown and the last two are greyed.
    const bool any_log = !(s.LogWord() == -1 && s.LogFill() == -1);
    add(kTq212State, c && any_log, s.GetStartText()).colour = s.GetStartTextColor();
    // The end stays as it was while the link is down.
    if (c) add(kTq212End, c, s.GetPlannedEndText()).colour = s.GetPlannedEndColor();
    add(kTq212Interval, c && any_log, s.GetIntervalText());
    add(kTq212Records, c && log_known, s.GetLogWordText());
    add(kTq212Memory, c && log_known, s.GetMemoryUsageText());
    const int state = s.GetState();
    const bool stopped = state == k_tq212_idle || state == k_tq212_stopped || state == k_tq212_auto_stopped;
    add(kTq212WhenFull, c && !stopped, s.GetWhenFullText() + " ").tooltip =
        LoadString(kTq212WhenFullTip);
    add(kTq212First, c && log_known && s.FirstRecordTime() != -1, s.GetFirstRecordTimeText());
    add(kTq212Last, c && log_known && s.LastRecordTime() != -1, s.GetLastRecordTimeText());
    // add blanks the text but not the tooltip, so the tooltip picks its own fallback: the full
    // description on a live link, the general hint otherwise.
    add(kTq212Description, c, s.Description()).tooltip = c ? tip(kTq212DescriptionText, s.Description()) : LoadString(kTq212DescriptionTip);
    add(kTq212Name, c, s.DeviceName()).tooltip = c ? tip(kTq212NameText, s.DeviceName()) : LoadString(kTq212NameTip);

    add(kTq212Serial, c, wxString::Format("%u ", unsigned{s.SerialNumber()})).tooltip =
        Tr("Fabryczny numer seryjny miernika");
    const uint8_t *v = s.Record().version_b;
    add(kTq212Version, c,
        wxString::Format(s.IsServiceMode() ? Tr("%u.%u.%u TRYB SERWISOWY") : wxString("%u.%u.%u "), v[0], v[1], v[2]),
        s.IsServiceMode())
        .tooltip = Tr("Wersja oprogramowania wewnętrznego miernika");
    wxString date;
    FormatDate(date, s.CalibrationTime(), true);
    add(kTq212Calibration, c, date).tooltip = Tr("Data i czas ostatnio przeprowadzonej adiustacji miernika");
    wxString clock;
    FormatDateTime(clock, s.DeviceClock(), true);
    // Bit 0x0080 both marks the clock as an alarm and swaps its tooltip for the clock error text.
    // The parentheses are needed, as != binds tighter than &.
    add(kTq212Clock, c, " " + clock, (s.StateWord() & 0x0080) != 0).tooltip =
        (s.StateWord() & 0x0080) != 0 ? Tr("Błąd ustawienia zegara !") : Tr("Data i czas wewnętrznego zegara miernika");
    // The battery value is in hundredths: 305 gives 3 and 05, joined by the chosen separator.
    // Without %02d the fraction would read as 5, ten times too much.
    add(kTq212Battery, c, wxString::Format("%d%c%02d", s.Battery() / 100, d, s.Battery() % 100)).tooltip =
        Tr("Napięcie baterii");
    if (c && (s.StateWord() & 0x0200) != 0) cells.push_back({.id = k_form_alert, .text = Tr("błąd kalibracji !")});
    if (c) cells.push_back({.id = k_form_note, .text = s.GetReadProgressText()});
    return cells;
}
