// The ends of the meters' ranged numbers other than the alarm thresholds
// (their chain checks those): the service settings of every panel and
// probe and the Bluetooth PINs. Each end typed exactly is taken and comes
// back from the record; one beyond either end is refused with the field's
// own message, naming the field, and the record stays as it came.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/meters/MeterBluetooth.h"
#include "qvxcwin/devices/meters/MeterLogSettings.h"
#include "qvxcwin/devices/meters/MeterService.h"
#include "qvxcwin/devices/meters/MeterSettings.h"

namespace {

// A form over a record, as it opens; what makes every other field valid.
struct FormKind {
    const char *name;
    std::function<std::unique_ptr<RecordForm>(const std::vector<uint8_t> &record)> open;
    std::function<void(RecordForm &)> fill;
    std::vector<uint8_t> record;
};

FormKind service(const char *name, const MeterServiceTable &table) {
    return {name,
            [&table](const std::vector<uint8_t> &record) {
                return std::unique_ptr<RecordForm>(std::make_unique<MeterServiceForm>(table, record));
            },
            [&table](RecordForm &form) {
                // A version chosen, a panel's calibration date within its range.
                for (const MeterServiceChoice &c : table.choices) form.SetValue(c.group, 0);
                if (!table.dates.empty() && table.dates[0].year.editable) {
                    form.SetText(table.dates[0].year.id, "2020");
                    form.SetText(table.dates[0].month.id, "6");
                }
            },
            std::vector<uint8_t>(table.record_size, 0)};
}

FormKind bluetooth(const char *name, const MeterBluetoothTable &table) {
    std::vector<uint8_t> record(table.record_size, 0);
    if (table.printer_pin_used) record[*table.printer_pin_used] = 1;
    return {name,
            [&table](const std::vector<uint8_t> &r) {
                return std::unique_ptr<RecordForm>(std::make_unique<MeterBluetoothForm>(table, r, true));
            },
            [](RecordForm &form) {
                form.SetValue(MeterBluetoothForm::k_module_on, 1);
                form.SetValue(MeterBluetoothForm::k_active, 1);
                form.SetText(MeterBluetoothForm::k_pin, "1");
                form.SetText(MeterBluetoothForm::k_printer_pin, "0");
            },
            record};
}

// The settings with every switch on and every number valid (the TQ-246's
// panel offering the backlight); a choice no table has is no field of the
// form.
FormKind settings(const char *name, const MeterSettingsTable &table) {
    using F = MeterSettingsForm;
    std::vector<uint8_t> record(table.size, 0);
    if (table.backlight_option) record[*table.backlight_option] = 1;
    return {name,
            [&table](const std::vector<uint8_t> &record) {
                return std::unique_ptr<RecordForm>(std::make_unique<F>(table, record));
            },
            [](RecordForm &form) {
                for (int check : {F::k_first_check, F::k_second_check}) form.SetValue(check, 1);
                for (int choice : {2485, 2486}) form.SetValue(choice, 0);
                form.SetValue(F::k_auto_stop, 60);  // the picker's seconds
                const std::pair<int, const char *> valid[] = {{F::k_minutes, "10"},      {F::k_backlight_minutes, "10"},
                                                              {F::k_pressure, "1013,0"}, {F::k_duct, "1,0000"},
                                                              {F::k_constant, "600"}};
                for (const auto &[field, text] : valid) form.SetText(field, text);
            },
            record};
}

struct Edge {
    const FormKind *form;
    int field;
    const char *min, *max, *below, *above;
    const char *message;  // UTF-8
    std::optional<int> focus{};  // the field the refusal names (none: the field, 0: none)
};

// OK on the form: its checks, then its commit.
std::optional<FormError> ok(RecordForm &form) {
    std::optional<FormError> error = form.Validate();
    if (!error) error = form.Commit();
    return error;
}

const char *const k_year = "Należy podać właściwy rok dla panelu";
const char *const k_month = "Należy podać właściwy miesiąc dla panelu";
const char *const k_panel_serial = "Należy podać właściwy numer seryjny panelu";
const char *const k_shift = "Należy podać przesunięcie zegara z zakresu <-256; 255>";
const char *const k_curve = "Należy podać charakterystykę z zakresu <0; 255>";
const char *const k_probe_serial = "Należy podać właściwy numer seryjny sondy";
const char *const k_pin = "Należy podać PIN z zadkresu <0001; 9999>";
const char *const k_printer_pin = "Należy podać PIN drukarki z zadkresu <0000; 9999>";
const char *const k_power_off = "Okres wyłączania powinien zawierać się w przedziale <1; 30> minut";
const char *const k_backlight = "Okres wyłączania podświetlania LCD powinien zawierać się w przedziale <1; 30> minut";
const char *const k_pressure = "Wartość ciśnienia n.p.m powinna zawierać się w przedziale <500.0; 1100.0> hPa";
const char *const k_duct = "Przekrój kanału powinien zawierać się w przedziale <0.0000; 2.0000> m2";

}  // namespace

TEST(MeterRangeEdges, EachEndIsTakenAndOneBeyondIsRefusedWithTheFieldsMessage) {
    TestFormatOptions options(',');
    const FormKind panels[] = {
        service("TQ-231 panel", k_tq231_panel_service),   service("TQ-231 r20 panel", k_tq231r20_panel_service),
        service("TQ-241 panel", k_tq241_panel_service),   service("TQ-251 panel", k_tq251_panel_service),
        service("TQ-246 panel", k_tq246_panel_service),   service("TQ-251v2 panel", k_tq251v2_panel_service),
    };
    const FormKind probes[] = {
        service("TQ-231 probe", k_tq231_probe_service),
        service("TQ-251 probe", k_tq251_probe_service),
        service("TQ-246 probe", k_tq246_probe_service),
        service("TQ-251v2 probe", k_tq251v2_probe_service),
    };
    const FormKind pins[] = {bluetooth("TQ-246 Bluetooth", k_tq246_bluetooth_table),
                             bluetooth("TQ-251v2 Bluetooth", k_tq251v2_bluetooth_table)};
    std::vector<Edge> edges;
    for (const FormKind &p : panels) {
        edges.push_back({&p, 2422, "2000", "2064", "1999", "2065", k_year});
        edges.push_back({&p, 2423, "1", "12", "0", "13", k_month});
        edges.push_back({&p, 2303, "0", "9999", "-1", "10000", k_panel_serial});
        edges.push_back({&p, 2304, "-256", "255", "-257", "256", k_shift});
    }
    edges.push_back({&panels[4], 2663, "0", "255", "-1", "256", k_curve});
    for (const FormKind &p : probes) edges.push_back({&p, 2303, "0", "9999", "-1", "10000", k_probe_serial});
    // The NTC characteristic's byte: a wider number is refused rather than
    // cut to its low eight bits.
    edges.push_back({&probes[2], 2304, "0", "255", "-1", "256", k_curve});
    for (const FormKind &p : pins) {
        edges.push_back({&p, MeterBluetoothForm::k_pin, "1", "9999", "0", "10000", k_pin});
        edges.push_back({&p, MeterBluetoothForm::k_printer_pin, "0", "9999", "-1", "10000", k_printer_pin});
    }
    // The switch-off times, the pressure above sea level and the duct
    // refuse without moving the focus; the psychrometer's constant takes it.
    using S = MeterSettingsForm;
    const FormKind settings_forms[] = {
        settings("TQ-231 settings", k_tq231_settings_table),   settings("TQ-231 switch-off", k_tq231_turn_off_table),
        settings("TQ-241 switch-off", k_tq241_turn_off_table), settings("TQ-246 settings", k_tq246_settings_table),
        settings("TQ-251 settings", k_tq251_settings_table),   settings("TQ-251v2 settings", k_tq251v2_settings_table),
    };
    for (const FormKind &f : settings_forms)
        edges.push_back({&f, S::k_minutes, "1", "30", "0", "31", k_power_off, 0});
    for (const FormKind *f : {&settings_forms[3], &settings_forms[5]})
        edges.push_back({f, S::k_backlight_minutes, "1", "30", "0", "31", k_backlight, 0});
    edges.push_back({&settings_forms[5], S::k_pressure, "500,0", "1100,0", "499,9", "1100,1", k_pressure, 0});
    edges.push_back({&settings_forms[5], S::k_duct, "0,0000", "2,0000", "-0,0001", "2,0001", k_duct, 0});
    const FormKind psychro = settings("TQ-231 psychrometer", k_tq231_psychro_table);
    edges.push_back({&psychro, S::k_constant, "500", "900", "499", "901", "Błąd ustawień psychrometru"});
    for (const Edge &e : edges) {
        for (const char *text : {e.min, e.max}) {
            SCOPED_TRACE(std::string(e.form->name) + " " + std::to_string(e.field) + " = " + text);
            std::unique_ptr<RecordForm> form = e.form->open(e.form->record);
            e.form->fill(*form);
            form->SetText(e.field, text);
            const std::optional<FormError> refused = ok(*form);
            ASSERT_FALSE(refused) << refused->Text().utf8_string();
            // The record opened again shows the number typed.
            std::unique_ptr<RecordForm> again = e.form->open(form->Record());
            EXPECT_EQ(wxString::FromUTF8(text), again->Text(e.field).Strip(wxString::both));
        }
        for (const char *text : {e.below, e.above}) {
            SCOPED_TRACE(std::string(e.form->name) + " " + std::to_string(e.field) + " = " + text);
            std::unique_ptr<RecordForm> form = e.form->open(e.form->record);
            e.form->fill(*form);
            form->SetText(e.field, text);
            const std::optional<FormError> refused = ok(*form);
            ASSERT_TRUE(refused) << "taken";
            EXPECT_EQ(wxString::FromUTF8(e.message), refused->Text());
            EXPECT_EQ(e.focus.value_or(e.field), refused->field);
            EXPECT_EQ(e.form->record, form->Record());
        }
    }
}

// The log interval, picked in seconds: each end is taken into the record,
// one second beyond is refused with the model's message on the picker.
TEST(MeterRangeEdges, EachEndOfTheLogIntervalIsTakenAndOneSecondBeyondIsRefused) {
    const char *const shorter = "Interwał rejestracji powinien zawierać się w przedziale <00:00:01; 01:39:59>";
    const struct {
        const char *name;
        const MeterLogTable *table;
        uint32_t min, max;
        const char *message;
    } models[] = {
        {"TQ-231", &k_tq231_log_table, 1, 5999, shorter},
        {"TQ-241", &k_tq241_log_table, 1, 5999, shorter},
        {"TQ-246", &k_tq246_log_table, 1, 5999, shorter},
        {"TQ-251v2", &k_tq251v2_log_table, 1, 5999, shorter},
        {"TQ-251", &k_tq251_log_table, 5, 64799,
         "Interwał rejestracji powinien zawierać się w przedziale <00:00:05; 17:59:59>"},
    };
    for (const auto &m : models) {
        auto ok = [&m](uint32_t seconds) {
            auto form = std::make_unique<MeterLogForm>(*m.table, std::vector<uint8_t>(m.table->record_size, 0),
                                                       std::vector<bool>(16, true), 1);
            form->SetValue(MeterLogForm::k_logging, 1);
            // One quantity that needs no other, where the model has a list.
            if (!m.table->quantities.empty()) form->SetValue(m.table->quantities.front().id, 1);
            form->SetPicked(0, 0, 0, seconds);
            std::optional<FormError> error = form->Validate();
            if (!error) error = form->Commit();
            return std::pair{std::move(form), error};
        };
        for (uint32_t seconds : {m.min, m.max}) {
            SCOPED_TRACE(std::string(m.name) + " " + std::to_string(seconds) + " s");
            const auto [form, refused] = ok(seconds);
            ASSERT_FALSE(refused) << refused->Text().utf8_string();
            EXPECT_EQ(seconds, form->StoredInterval());
        }
        for (uint32_t seconds : {m.min - 1, m.max + 1}) {
            SCOPED_TRACE(std::string(m.name) + " " + std::to_string(seconds) + " s");
            const auto [form, refused] = ok(seconds);
            ASSERT_TRUE(refused) << "taken";
            EXPECT_EQ(wxString::FromUTF8(m.message), refused->Text());
            EXPECT_EQ(MeterLogForm::k_interval, refused->field);
        }
    }
}

// The TQ-251's Auto-Stop time, picked in seconds with its box on: from 1 s
// to 17:59:59 taken into the record, one second beyond refused without
// moving the focus.
TEST(MeterRangeEdges, EachEndOfTheAutoStopTimeIsTakenAndOneSecondBeyondIsRefused) {
    using S = MeterSettingsForm;
    const FormKind tq251 = settings("TQ-251 settings", k_tq251_settings_table);
    const auto apply = [&tq251](long seconds) {
        std::unique_ptr<RecordForm> form = tq251.open(tq251.record);
        tq251.fill(*form);
        form->SetValue(S::k_auto_stop, seconds);
        const std::optional<FormError> refused = ok(*form);
        return std::pair{std::move(form), refused};
    };
    for (long seconds : {1L, 64799L}) {
        const auto [form, refused] = apply(seconds);
        ASSERT_FALSE(refused) << seconds << ": " << refused->Text().utf8_string();
        EXPECT_EQ(seconds, static_cast<long>(RecordGet(form->Record(), k_tq251_settings_table.auto_stop,
                                                       RecordWidth::kU16)));
    }
    for (long seconds : {0L, 64800L}) {
        const auto [form, refused] = apply(seconds);
        ASSERT_TRUE(refused) << seconds << " taken";
        EXPECT_EQ(wxString::FromUTF8("Czas Auto-Stop powinien zawierać się w przedziale od 1 do 17:59:59"),
                  refused->Text());
        EXPECT_EQ(0, refused->field);
    }
}
