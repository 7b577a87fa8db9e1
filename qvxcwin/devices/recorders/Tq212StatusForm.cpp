#include "qvxcwin/devices/recorders/Tq212StatusForm.h"

#include <cstdlib>

#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/controls/FormatOptions.h"
#include "qvxcwin/controls/TextFormat.h"
#include "qvxcwin/devices/recorders/CDeviceTQ212.h"
#include "qvxcwin/res/StringTable.h"
#include "qvxcwin/res/Translation.h"

namespace {

using I = FormItem;

enum Display {
    kTemperature = 2418,
    kHumidity = 2417,
    kTempMin = 1820,
    kTempMax = 1821,
    kHumMin = 1822,
    kHumMax = 1823,
    kLatch = 2305,
    kState = 1365,
    kEnd = 1367,
    kInterval = 1364,
    kRecords = 1366,
    kMemory = 1895,
    kWhenFull = 2299,
    kFirst = 1672,
    kLast = 1673,
    kDescription = 2301,
    kName = 2300,
    kSerial = 1815,
    kVersion = 1814,
    kCalibration = 1817,
    kClock = 2024,
    kBattery = 1824,
    // Plain statics greyed with the humidity.
    kHumidityLabel = 2320,
    kHumidityUnit = 2331,
    kHumAlarmLabel = 2321,
    kHumMinUnit = 2334,
    kHumMaxUnit = 2335,
};

constexpr FormItem k_layout[] = {
    {.kind = I::kGroup, .text = N_("Wyniki pomiarów"), .columns = 3},
    {.kind = I::kLabel, .text = N_("Temperatura:")},
    {.kind = I::kDisplay, .id = kTemperature, .align = 2},
    {.kind = I::kLabel, .text = N_("°C")},
    {.kind = I::kLabel, .id = kHumidityLabel, .text = N_("Wilgotność:")},
    {.kind = I::kDisplay, .id = kHumidity, .align = 2},
    {.kind = I::kLabel, .id = kHumidityUnit, .text = "%"},

    {.kind = I::kGroup, .text = N_("Alarmy"), .columns = 7},
    {.kind = I::kLabel, .text = N_("Temperatura:")},
    {.kind = I::kLabel, .text = N_("Min:")},
    {.kind = I::kDisplay, .id = kTempMin, .width = 6, .align = 2},
    {.kind = I::kLabel, .text = N_("°C")},
    {.kind = I::kLabel, .text = N_("Max:")},
    {.kind = I::kDisplay, .id = kTempMax, .width = 6, .align = 2},
    {.kind = I::kLabel, .text = N_("°C")},
    {.kind = I::kLabel, .id = kHumAlarmLabel, .text = N_("Wilgotność:")},
    {.kind = I::kLabel, .text = N_("Min:")},
    {.kind = I::kDisplay, .id = kHumMin, .width = 6, .align = 2},
    {.kind = I::kLabel, .id = kHumMinUnit, .text = "%"},
    {.kind = I::kLabel, .text = N_("Max:")},
    {.kind = I::kDisplay, .id = kHumMax, .width = 6, .align = 2},
    {.kind = I::kLabel, .id = kHumMaxUnit, .text = "%"},
    {.kind = I::kLabel, .text = N_("Sygn. alarmowania:")},
    {.kind = I::kDisplay, .id = kLatch, .width = 20},

    {.kind = I::kGroup, .text = N_("Rejestracja danych"), .columns = 2},
    {.kind = I::kLabel, .text = N_("Rejestracja:")},
    {.kind = I::kDisplay, .id = kState, .width = 36},
    {.kind = I::kLabel, .text = N_("Zatrzymanie:")},
    {.kind = I::kDisplay, .id = kEnd, .width = 36},
    {.kind = I::kLabel, .text = N_("Interwał rejestracji:")},
    {.kind = I::kDisplay, .id = kInterval},
    {.kind = I::kLabel, .text = N_("Ilość rekordów:")},
    {.kind = I::kDisplay, .id = kRecords},
    {.kind = I::kLabel, .text = N_("Zajętość pamięci:")},
    {.kind = I::kDisplay, .id = kMemory},
    {.kind = I::kLabel, .text = N_("Po zapełnieniu:")},
    {.kind = I::kDisplay, .id = kWhenFull},
    {.kind = I::kLabel, .text = N_("Dane od:")},
    {.kind = I::kDisplay, .id = kFirst, .width = 20},
    {.kind = I::kLabel, .text = N_("Dane do:")},
    {.kind = I::kDisplay, .id = kLast, .width = 20},
    {.kind = I::kLabel, .text = N_("Opis:")},
    {.kind = I::kDisplay, .id = kDescription, .width = 36},

    {.kind = I::kGroup, .text = N_("Status"), .columns = 2},
    {.kind = I::kLabel, .text = N_("Nazwa:")},
    {.kind = I::kDisplay, .id = kName, .width = 36},
    {.kind = I::kLabel, .text = N_("Nr seryjny:")},
    {.kind = I::kDisplay, .id = kSerial},
    {.kind = I::kLabel, .text = N_("Wersja:")},
    {.kind = I::kDisplay, .id = kVersion, .width = 24},
    {.kind = I::kLabel, .text = N_("Czas ost. kalibr:")},
    {.kind = I::kDisplay, .id = kCalibration, .width = 20},
    {.kind = I::kLabel, .text = N_("Aktualny czas:")},
    {.kind = I::kDisplay, .id = kClock, .width = 20},
    {.kind = I::kLabel, .text = N_("Napięcie baterii:")},
    {.kind = I::kDisplay, .id = kBattery},
};

// The tooltip of a text from the device: line breaks as three blanks.
wxString tip(unsigned format, wxString text) {
    text.Replace("\r\n", "   ");
    return wxString::Format(LoadString(format), text);
}

std::vector<FormCell> cells_of(CDeviceGeneric &device, bool communicating) {
    auto *recorder = dynamic_cast<CDeviceTQ212 *>(&device);
    const std::optional<Tq212Status> status = recorder != nullptr ? recorder->CopyStatus() : std::nullopt;
    return Tq212FormCells(status.value_or(Tq212Status()), communicating && status.has_value());
}

}  // namespace

const FormWindow k_tq212_form{.layout = k_layout, .cells = cells_of, .caption = 5183};

std::vector<FormCell> Tq212FormCells(const Tq212Status &s, bool c) {
    const bool h = c && s.IsChannelPresent(1);
    const bool log_known = s.LogWord() != -1;
    std::vector<FormCell> cells;
    auto add = [&](int id, bool enabled, wxString text = wxString(), bool alarm = false) -> FormCell & {
        cells.push_back({.id = id, .text = enabled ? text : wxString(), .enabled = enabled, .alarm = alarm && enabled});
        return cells.back();
    };
    const char d = GetFormatOptions().DecimalSeparator();

    const int16_t t = s.Temperature();
    wxString t_text = t == -32768 ? wxString("----- ") : t == -32767 ? wxString("ZW. ") : Tq212TenthsText(t);
    add(kTemperature, c, t_text, s.HasMeasurementError(0)).tooltip = Tr("Aktualny wynik pomiaru temperatury");
    add(kHumidity, h, h ? Tq212TenthsText(s.Humidity()) : wxString(), s.HasMeasurementError(1)).tooltip =
        Tr("Aktualny wynik pomiaru wilgotności");
    // The humidity's statics keep their captions, greyed without it.
    for (const auto &[id, caption] : {std::pair{kHumidityLabel, "Wilgotność:"}, std::pair{kHumidityUnit, "%"},
                                      std::pair{kHumAlarmLabel, "Wilgotność:"}, std::pair{kHumMinUnit, "%"},
                                      std::pair{kHumMaxUnit, "%"}})
        cells.push_back({.id = id, .text = Tr(caption), .enabled = h});
    add(kTempMin, c, Tq212TenthsText(s.LowThreshold(0)), s.IsBelowLow(0)).tooltip =
        Tr("Dolny próg przekroczenia alarmu temperatury");
    add(kTempMax, c, Tq212TenthsText(s.HighThreshold(0)), s.IsAboveHigh(0)).tooltip =
        Tr("Górny próg przekroczenia alarmu temperatury");
    add(kHumMin, h, Tq212TenthsText(s.LowThreshold(1)), s.IsBelowLow(1)).tooltip =
        Tr("Dolny próg przekroczenia alarmu wilgotności");
    add(kHumMax, h, Tq212TenthsText(s.HighThreshold(1)), s.IsAboveHigh(1)).tooltip =
        Tr("Górny próg przekroczenia alarmu wilgotności");
    add(kLatch, c, LoadString((s.SettingsFlags() & 0x0004) != 0 ? 265 : 264) + " ").tooltip = LoadString(266);

    const bool any_log = !(s.LogWord() == -1 && s.LogFill() == -1);
    add(kState, c && any_log, s.GetStartText()).colour = s.GetStartTextColor();
    // The end stays as it was while the link is down.
    if (c) add(kEnd, c, s.GetPlannedEndText()).colour = s.GetPlannedEndColor();
    add(kInterval, c && any_log, s.GetIntervalText());
    add(kRecords, c && log_known, s.GetLogWordText());
    add(kMemory, c && log_known, s.GetMemoryUsageText());
    const int state = s.GetState();
    const bool stopped = state == k_tq212_idle || state == k_tq212_stopped || state == k_tq212_auto_stopped;
    add(kWhenFull, c && !stopped, LoadString((s.SettingsFlags() & 0x0001) != 0 ? 1831 : 1832) + " ").tooltip =
        LoadString(1825);
    add(kFirst, c && log_known && s.FirstRecordTime() != -1, s.GetFirstRecordTimeText());
    add(kLast, c && log_known && s.LastRecordTime() != -1, s.GetLastRecordTimeText());
    add(kDescription, c, s.Description()).tooltip = c ? tip(1176, s.Description()) : LoadString(1824);
    add(kName, c, s.DeviceName()).tooltip = c ? tip(1826, s.DeviceName()) : LoadString(1823);

    add(kSerial, c, wxString::Format("%u ", unsigned{s.SerialNumber()})).tooltip =
        Tr("Fabryczny numer seryjny miernika");
    const uint8_t *v = s.Record().version_b;
    add(kVersion, c,
        wxString::Format(s.IsServiceMode() ? Tr("%u.%u.%u TRYB SERWISOWY") : wxString("%u.%u.%u "), v[0], v[1], v[2]),
        s.IsServiceMode())
        .tooltip = Tr("Wersja oprogramowania wewnętrznego miernika");
    wxString date;
    FormatDate(date, s.CalibrationTime(), true);
    add(kCalibration, c, date).tooltip = Tr("Data i czas ostatnio przeprowadzonej adiustacji miernika");
    wxString clock;
    FormatDateTime(clock, s.DeviceClock(), true);
    add(kClock, c, " " + clock, (s.StateWord() & 0x0080) != 0).tooltip =
        (s.StateWord() & 0x0080) != 0 ? Tr("Błąd ustawienia zegara !") : Tr("Data i czas wewnętrznego zegara miernika");
    add(kBattery, c, wxString::Format("%d%c%02d", s.Battery() / 100, d, s.Battery() % 100)).tooltip =
        Tr("Napięcie baterii");
    if (c && (s.StateWord() & 0x0200) != 0) cells.push_back({.id = k_form_alert, .text = Tr("błąd kalibracji !")});
    if (c) cells.push_back({.id = k_form_note, .text = s.GetReadProgressText()});
    return cells;
}

namespace {

const struct Registration {
    Registration() { SetViewFactories("CViewTQ212Data", nullptr, MakeFormView<k_tq212_form>); }
} k_registration;

}  // namespace
