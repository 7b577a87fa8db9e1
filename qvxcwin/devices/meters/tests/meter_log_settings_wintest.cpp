// "Rejestracja" of simulated meters as a user sees it: the dialog greys
// what logging off makes moot, refuses an interval out of range and stays
// open, sends what OK takes, and opens again showing what the meter now
// holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>

#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/controls/CDurationCtrl.h"
#include "qvxcwin/devices/meters/MeterLogSettings.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/devices/meters/tests/meter_site_helper.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"
#include "sim/sim_models.h"

namespace {

wxCheckBox *Box(wxWindow *dialog, int id) { return dynamic_cast<wxCheckBox *>(dialog->FindWindow(id)); }

// Ticks or clears a box as a click does.
void Tick(wxWindow *dialog, int id, bool on) {
    wxCheckBox *box = Box(dialog, id);
    ASSERT_NE(nullptr, box) << id;
    box->SetValue(on);
    wxCommandEvent click(wxEVT_CHECKBOX, id);
    click.SetEventObject(box);
    click.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(click);
}

void Pick(CDialogMeterLogSettings *d, int hours, int minutes, int seconds) {
    d->Interval()->Hours()->SetValue(hours);
    d->Interval()->Minutes()->SetValue(minutes);
    d->Interval()->Seconds()->SetValue(seconds);
}

struct Shown {
    wxString title;
    bool logging = false, overwrite = false, sound = false, picker_enabled = false;
    long interval = -1;
    int group = -2;
    unsigned groups = 0;
    std::map<int, std::pair<bool, bool>> quantities;  // ticked, enabled
};

Shown shown_by(CDialogMeterLogSettings *d, const MeterLogTable &table) {
    Shown s;
    s.title = d->GetTitle();
    s.logging = Box(d, MeterLogForm::k_logging)->GetValue();
    s.overwrite = Box(d, MeterLogForm::k_overwrite)->GetValue();
    s.sound = Box(d, MeterLogForm::k_sound)->GetValue();
    s.picker_enabled = d->Interval()->IsEnabled();
    s.interval = d->Interval()->GetSeconds();
    auto *group = dynamic_cast<wxChoice *>(d->FindWindow(MeterLogForm::k_group));
    s.group = group->GetSelection();
    s.groups = group->GetCount();
    for (const MeterLogQuantity &q : table.quantities) {
        wxCheckBox *box = Box(d, q.id);
        s.quantities[q.id] = {box->GetValue(), box->IsEnabled()};
    }
    return s;
}

class MeterLogSettingsSite : public ::testing::Test {
protected:
    void TearDown() override { site.Stop(); }

    // Opens the dialog of command: switches logging off and on, tries
    // 00:00:00 (refused with message), then sets 00:02:05, group 5,
    // overwrite on, sound off and ticks just the quantities given; opens
    // again and finds all that.
    void WriteAndReadBack(const char *sim_name, const char *type, const MeterModel &model, int command,
                          const MeterLogTable &table, const std::vector<int> &ticked, const char *refusal) {
        sim_model_find(sim_name)->make(bench);
        ASSERT_NO_FATAL_FAILURE(site.Start(*bench.device, type, model));
        ASSERT_TRUE(site.device->IsCommandEnabled(command));

        Shown before, off;
        std::vector<wxString> refused;
        bool stayed_open = false;
        std::map<int, bool> present;
        auto first = std::make_unique<WhenShown<CDialogMeterLogSettings>>([&](CDialogMeterLogSettings *d) {
            before = shown_by(d, table);
            Tick(d, MeterLogForm::k_logging, false);
            off = shown_by(d, table);
            Tick(d, MeterLogForm::k_logging, true);
            for (const MeterLogQuantity &q : table.quantities) {
                present[q.id] = Box(d, q.id)->IsEnabled();
                Tick(d, q.id, std::count(ticked.begin(), ticked.end(), q.id) != 0);
            }
            Pick(d, 0, 0, 0);
            Click(d, wxID_OK);
            refused = prompt.Messages();
            stayed_open = d->IsModal();
            prompt.Clear();
            Pick(d, 0, 2, 5);
            dynamic_cast<wxChoice *>(d->FindWindow(MeterLogForm::k_group))->SetSelection(5);
            Tick(d, MeterLogForm::k_overwrite, true);
            Tick(d, MeterLogForm::k_sound, false);
            Click(d, wxID_OK);
        });
        ASSERT_TRUE(site.device->OnCommand(command))
            << (prompt.Messages().empty() ? wxString() : prompt.Messages()[0]);
        EXPECT_EQ(wxString::FromUTF8("miernik - Rejestracja danych"), before.title);
        EXPECT_GE(before.groups, 7u);
        // Logging off greys everything under the switch.
        EXPECT_FALSE(off.picker_enabled);
        for (const auto &[id, state] : off.quantities) EXPECT_FALSE(state.second) << id;
        EXPECT_EQ(std::vector<wxString>{wxString::FromUTF8(refusal)}, refused);
        EXPECT_TRUE(stayed_open);
        EXPECT_TRUE(prompt.Messages().empty());
        for (int id : ticked) EXPECT_TRUE(present[id]) << id;

        first.reset();
        Shown after;
        WhenShown<CDialogMeterLogSettings> second([&](CDialogMeterLogSettings *d) {
            after = shown_by(d, table);
            d->EndModal(wxID_CANCEL);
        });
        EXPECT_FALSE(site.device->OnCommand(command));
        EXPECT_TRUE(after.logging);
        EXPECT_TRUE(after.picker_enabled);
        EXPECT_EQ(125, after.interval);
        EXPECT_EQ(5, after.group);
        EXPECT_TRUE(after.overwrite);
        EXPECT_FALSE(after.sound);
        for (const auto &[id, state] : after.quantities) {
            SCOPED_TRACE(id);
            EXPECT_EQ(present[id], state.second);
            // The flag of a channel the meter lacks goes back as it came.
            const bool expected =
                present[id] ? std::count(ticked.begin(), ticked.end(), id) != 0 : before.quantities[id].first;
            EXPECT_EQ(expected, state.first);
        }
        EXPECT_TRUE(prompt.Messages().empty());
    }

    SimBench bench;  // outlives the site that runs it
    MeterSimSite site;
    ScriptedPrompt prompt;
};

const char *k_short = "Interwał rejestracji powinien zawierać się w przedziale <00:00:01; 01:39:59>";

TEST_F(MeterLogSettingsSite, Tq246) {
    // T1 and humidity.
    WriteAndReadBack("tq246", "TQ246", k_tq246_meter, 24609, k_tq246_log_table, {2334, 2318}, k_short);
}

TEST_F(MeterLogSettingsSite, Tq251v2) {
    // The dew point with the temperature and humidity it needs.
    WriteAndReadBack("tq251v2", "TQ251v2", k_tq251v2_meter, 25159, k_tq251v2_log_table, {2747, 2318, 2345},
                     k_short);
}

TEST_F(MeterLogSettingsSite, Tq231) {
    WriteAndReadBack("tq231", "TQ231", k_tq231_meter, 23116, k_tq231_log_table, {}, k_short);
}

TEST_F(MeterLogSettingsSite, Tq251) {
    WriteAndReadBack("tq251", "TQ251", k_tq251_meter, 25116, k_tq251_log_table, {2336, 2337},
                     "Interwał rejestracji powinien zawierać się w przedziale <00:00:05; 17:59:59>");
}

// The dialog by itself: a group the list does not offer shows none, a
// channel the meter lacks is greyed whatever logging says, the picker
// shows the stored interval, and OK keeps what the user did not touch.
TEST(MeterLogSettingsDialog, WhatTheRecordGivesAndOkKeeps) {
    tq246_log_settings_t log{};
    log.interval = 3725;
    log.memory_fill = 77;
    log.group = 3;
    log.logging_on = 1;
    log.logged[0] = 1;
    log.logged[2] = 1;  // T3, not measured
    std::vector<uint8_t> record(sizeof log);
    memcpy(record.data(), &log, sizeof log);
    std::vector<bool> present(15, true);
    present[2] = false;
    MeterLogForm form(k_tq246_log_table, record, present, 8);
    CDialogMeterLogSettings dialog(nullptr, "miernik", form);
    dialog.Show();
    PumpEvents();
    const Shown shown = shown_by(&dialog, k_tq246_log_table);
    EXPECT_EQ(wxString::FromUTF8("miernik - Rejestracja danych"), shown.title);
    EXPECT_EQ(3725, shown.interval);  // 01:02:05
    EXPECT_EQ(3, shown.group);
    EXPECT_EQ(8u, shown.groups);
    EXPECT_EQ(std::make_pair(true, true), shown.quantities.at(2334));
    EXPECT_EQ(std::make_pair(true, false), shown.quantities.at(2342));
    EXPECT_EQ(wxString::FromUTF8("Grupa pomiaru:"), dialog.FindWindow(MeterLogForm::k_group)->GetName());
    EXPECT_EQ(wxString("godziny"), dialog.Interval()->Hours()->GetName());

    ScriptedPrompt prompt;
    Click(&dialog, wxID_OK);
    EXPECT_TRUE(prompt.Messages().empty());
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    EXPECT_EQ(record, form.Record());
}

TEST(MeterLogSettingsDialog, AGroupNotOfferedShowsNone) {
    tq231_log_settings_t log{};
    log.interval = 60;
    log.group = 7;
    std::vector<uint8_t> record(sizeof log);
    memcpy(record.data(), &log, sizeof log);
    MeterLogForm form(k_tq231_log_table, record, {}, 7);
    CDialogMeterLogSettings dialog(nullptr, "miernik", form);
    dialog.Show();
    PumpEvents();
    const Shown shown = shown_by(&dialog, k_tq231_log_table);
    EXPECT_EQ(7u, shown.groups);
    EXPECT_EQ(wxNOT_FOUND, shown.group);
    EXPECT_FALSE(shown.logging);
    EXPECT_FALSE(shown.picker_enabled);
    EXPECT_FALSE(dialog.FindWindow(MeterLogForm::k_group)->IsEnabled());
}

}  // namespace
