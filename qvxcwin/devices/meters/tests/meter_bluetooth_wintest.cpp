// The Bluetooth, display and Bluetooth service data dialogs as a user sees
// them, and a display and a Bluetooth setting of simulated meters written
// and read back.
#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstring>
#include <functional>
#include <memory>

#include "common/cfg_tree.h"
#include "common/records/tq246_records.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/devices/meters/MeterBluetooth.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/devices/meters/MeterServiceBluetooth.h"
#include "qvxcwin/devices/meters/tests/meter_site_helper.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/WindowTest.h"
#include "sim/sim_tq246.h"
#include "sim/sim_tq251.h"

namespace {

using Form = MeterBluetoothForm;

// Drives the dialogs through their real controls, in two ways. The dialog tests put record or
// block bytes into a form or model, show the dialog without a modal loop, pump events, work the
// controls and compare what the form or model then holds. The site tests start a simulated meter,
// run a device command and act inside the modal dialog through a hook, and two of them run the
// command again to see what the meter kept. A ScriptedPrompt stands first in each test, since it
// records the messages and answers the file dialogs that the steps raise.
wxTextCtrl *Edit(wxWindow *dialog, int id) { return dynamic_cast<wxTextCtrl *>(dialog->FindWindow(id)); }
wxRadioButton *Radio(wxWindow *dialog, int id) { return dynamic_cast<wxRadioButton *>(dialog->FindWindow(id)); }
// Screen and place count from 0, while the captions count from 1: Combo(dialog, 1, 2) is the
// choice named "Ekran 2 - Pomiar 3".
wxChoice *Combo(wxWindow *dialog, int screen, int place) {
    return dynamic_cast<wxChoice *>(dialog->FindWindow(MeterDisplayForm::ControlOf(screen, place)));
}

}  // namespace

// Other than over USB: the notice once, the switch and PINs greyed with
// the meter's values; OK takes them as they came.
TEST(MeterBluetoothDialog, OtherThanUsb) {
    ScriptedPrompt prompt;
    // Zeroing leaves printer_pin_exists at 0, so the 77 set below must stay out of sight and still
    // come back in the record.
    tq246_bluetooth_t b{};
    b.on = 1;
    // PIN 0 lies outside <0001; 9999>. Over USB it would be refused on OK; here the field takes no
    // input and must not be checked.
    b.pin = 0;
    b.printer_pin = 77;
    memcpy(b.address, "0011AABBCCDD", 12);
    std::vector<uint8_t> record(sizeof b);
    memcpy(record.data(), &b, sizeof b);
    // The false tells the form that the link is not USB, which leaves only the state after
    // power-off open to change.
    Form form(k_tq246_bluetooth_table, record, false);
    CDialogMeterBluetooth dialog(nullptr, "miernik", form);
    dialog.Show();
    // The notice is counted only after pending events have run, so it may come up either in Show
    // or from an event.
    PumpEvents();
    EXPECT_EQ("miernik - Bluetooth", dialog.GetTitle());
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Niektóre ustawienia są dostępne tylko przy komunikacji USB"), prompt.Messages()[0]);
    EXPECT_TRUE(Radio(&dialog, Form::k_module_on)->GetValue());
    EXPECT_EQ(wxString::FromUTF8("właczony"), Radio(&dialog, Form::k_module_on)->GetLabel());
    // after_power_off is 0, so the second button of the pair is the one set.
    EXPECT_TRUE(Radio(&dialog, Form::k_inactive)->GetValue());
    EXPECT_EQ("0", Edit(&dialog, Form::k_pin)->GetValue());
    // No printer PIN in use: empty and greyed even over USB.
    EXPECT_EQ("", Edit(&dialog, Form::k_printer_pin)->GetValue());
    EXPECT_EQ("0011AABBCCDD", Edit(&dialog, Form::k_address)->GetValue());
    for (int id : {Form::k_module_on, Form::k_module_off, Form::k_pin, Form::k_printer_pin})
        EXPECT_FALSE(dialog.FindWindow(id)->IsEnabled()) << id;
    EXPECT_TRUE(Radio(&dialog, Form::k_active)->IsEnabled());
    EXPECT_EQ("PIN (4 cyfry):", Edit(&dialog, Form::k_pin)->GetName());

    // wxRadioButton::SetValue sends no event, so the form can learn of this choice only when OK
    // reads the controls.
    Radio(&dialog, Form::k_active)->SetValue(true);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    // The dialog was opened with Show, so the handler is called directly and the result read from
    // the return code instead of from ShowModal.
    dialog.OnOK(ok);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    // Still one message: OK neither repeats the notice nor objects to PIN 0.
    EXPECT_EQ(1u, prompt.Messages().size());
    // The expected record differs from the input in this one member, so comparing whole records
    // also shows that the hidden 77, the PIN and the address went back unchanged.
    b.after_power_off = 1;
    std::vector<uint8_t> expected(sizeof b);
    memcpy(expected.data(), &b, sizeof b);
    EXPECT_EQ(expected, form.Record());
}

TEST(MeterBluetoothDialog, OverUsbARefusalKeepsTheDialogOpen) {
    ScriptedPrompt prompt;
    // An all-zero record gives PIN 0, which is refused over USB, and printer PIN 0, which its
    // range <0000; 9999> allows.
    Form form(k_tq251v2_bluetooth_table, std::vector<uint8_t>(24, 0), true);
    CDialogMeterBluetooth dialog(nullptr, "", form);
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(" - Bluetooth", dialog.GetTitle());
    // Over USB there is no notice, so the refusal below is the first message recorded.
    EXPECT_TRUE(prompt.Messages().empty());
    EXPECT_TRUE(Radio(&dialog, Form::k_module_off)->GetValue());
    EXPECT_TRUE(Edit(&dialog, Form::k_pin)->IsEnabled());
    EXPECT_TRUE(Edit(&dialog, Form::k_printer_pin)->IsEnabled());
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.OnOK(ok);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Należy podać PIN z zadkresu <0001; 9999>"), prompt.Messages()[0]);
    EXPECT_TRUE(dialog.IsShown());
    // ChangeValue sets the text without a text event, so here too the entry reaches the form
    // through OK. The same dialog is then accepted, which shows that a refusal leaves it usable.
    Edit(&dialog, Form::k_pin)->ChangeValue("0001");
    Radio(&dialog, Form::k_module_on)->SetValue(true);
    dialog.OnOK(ok);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    EXPECT_EQ(1, form.Record()[0]);
    // Byte 4 is the low byte of the PIN: the text "0001" is stored as the number 1.
    EXPECT_EQ(1, form.Record()[4]);
}

// A pair that holds neither choice shows none and is refused on OK.
TEST(MeterBluetoothDialog, APairWithoutAChoiceIsRefused) {
    ScriptedPrompt prompt;
    std::vector<uint8_t> record(24, 0);
    // PIN 1 passes, printer PIN 0 and switch 0 are valid as well, so the state after power-off is
    // the one entry left that can be refused.
    record[4] = 1;
    Form form(k_tq251v2_bluetooth_table, record, true);
    // The record cannot express "no choice": 0 reads as inactive and other values as active. The
    // -1 is therefore set in the form before the dialog takes its values from it.
    form.SetValue(Form::k_active, -1);
    CDialogMeterBluetooth dialog(nullptr, "miernik", form);
    dialog.Show();
    PumpEvents();
    // Both buttons have to stay clear. Were one preselected, OK would store a state that the user
    // did not choose.
    EXPECT_FALSE(Radio(&dialog, Form::k_active)->GetValue());
    EXPECT_FALSE(Radio(&dialog, Form::k_inactive)->GetValue());
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.OnOK(ok);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Należy wybrać stan aktywności Bluetooth po wyłączeniu zasilania"),
              prompt.Messages()[0]);
    EXPECT_EQ(record, form.Record());
    Radio(&dialog, Form::k_inactive)->SetValue(true);
    dialog.OnOK(ok);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
}

// A code the list lacks shows no choice and is refused on OK.
TEST(MeterDisplayDialog, ChoicesAndRefusal) {
    ScriptedPrompt prompt;
    std::vector<uint8_t> record(30, 0);
    // A place lies at byte 3 * screen + place. Byte 0 gets 14, the last code of the TQ-246 list;
    // byte 5 = 3 * 1 + 2 gets 15, one past it, on screen 2, place 3.
    record[0] = 14;
    record[5] = 15;
    MeterDisplayForm form(k_tq246_display_table, record);
    CDialogMeterDisplay dialog(nullptr, "miernik", form);
    dialog.Show();
    PumpEvents();
    EXPECT_EQ(wxString::FromUTF8("miernik - Ustawienia wyświetlacza"), dialog.GetTitle());
    EXPECT_EQ("T2 - T3", Combo(&dialog, 0, 0)->GetStringSelection());
    EXPECT_EQ("Brak", Combo(&dialog, 9, 2)->GetStringSelection());
    // Codes 0 to 14 make fifteen entries; the unknown 15 adds none.
    EXPECT_EQ(15u, Combo(&dialog, 3, 1)->GetCount());
    EXPECT_EQ(wxNOT_FOUND, Combo(&dialog, 1, 2)->GetSelection());
    EXPECT_EQ("Ekran 2 - Pomiar 3", Combo(&dialog, 1, 2)->GetName());
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog.OnOK(ok);
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Należy wybrać pomiar z listy: Ekran 2, Pomiar 3"), prompt.Messages()[0]);
    EXPECT_TRUE(dialog.IsShown());
    // The entries stand in code order, so selection 10 is stored as code 10.
    Combo(&dialog, 1, 2)->SetSelection(10);
    dialog.OnOK(ok);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    record[5] = 10;
    EXPECT_EQ(record, form.Record());
}

// The service data shown, kept in a file and shown again from one; the
// folder of the file is remembered.
TEST(MeterServiceBluetoothDialog, SaveAndLoad) {
    ScriptedPrompt prompt;
    TempFolder folder;
    // The options come from the test's folder, so the remembered last_dir is the one this test
    // produces.
    GetClientConfig().Load(folder.path());
    std::vector<uint8_t> block(124, 0);
    memcpy(block.data(), "AT+PIN", 6);
    // The serial number is stored low byte first: 0x39 + 0x30 * 256 = 57 + 12288 = 12345.
    block[122] = 0x39;
    block[123] = 0x30;  // 12345
    MeterServiceBluetooth model(TqcKind::Tq246Bluetooth, block);
    CDialogMeterServiceBluetooth dialog(nullptr, "miernik", model);
    dialog.Show();
    PumpEvents();
    const auto text = [&dialog](int id) { return Edit(&dialog, id)->GetValue(); };
    const auto source = [&dialog] {
        return dynamic_cast<wxStaticText *>(dialog.FindWindow(CDialogMeterServiceBluetooth::k_source))->GetLabel();
    };
    EXPECT_EQ("miernik - Ustawienia serwisowe Bluetooth", dialog.GetTitle());
    EXPECT_EQ("AT+PIN", text(CDialogMeterServiceBluetooth::k_data));
    EXPECT_EQ("12345", text(CDialogMeterServiceBluetooth::k_serial));
    EXPECT_EQ(wxString::FromUTF8("Dane pochodzą z panelu"), source());
    EXPECT_EQ(nullptr, dialog.FindWindow(wxID_OK));

    // The answer has to be queued before the click, because the click opens the file dialog. The
    // name has no extension; the file read below is "kopia.tqc".
    prompt.AnswerFile(wxString(folder / "kopia"));
    Click(&dialog, CDialogMeterServiceBluetooth::k_save);
    // Six bytes of tag, 121 of text, 2 of serial number and 2 of checksum make 131; byte 121 of
    // the block is not kept.
    EXPECT_EQ(131u, folder.Read("kopia.tqc").size());
    EXPECT_STREQ(folder.path().c_str(), cfg_get(GetClientConfig().tree(), "options", "last_dir"));
    ASSERT_EQ("save", prompt.shown().back().kind);
    EXPECT_EQ("Pliki TQC (*.tqc)|*.tqc||", prompt.shown().back().file.filter);
    EXPECT_EQ("tqc", prompt.shown().back().file.default_extension);

    // A refused file changes nothing shown.
    folder.Write("zly.tqc", "tq246b");
    prompt.AnswerFile(wxString(folder / "zly.tqc"));
    Click(&dialog, CDialogMeterServiceBluetooth::k_load);
    // The successful save raised no message, so the refusal is the first one.
    ASSERT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString::FromUTF8("Wystąpił błąd przy odczycie pliku - nieprawidłowa wielkość pliku"),
              prompt.Messages()[0]);
    EXPECT_EQ(wxString::FromUTF8("Dane pochodzą z panelu"), source());

    // All 124 bytes are 'z', so the text runs its full 121 characters without a NUL and both
    // serial bytes are 0x7A, which gives 31354.
    MeterServiceBluetooth other(TqcKind::Tq246Bluetooth, std::vector<uint8_t>(124, 'z'));
    ASSERT_EQ(wxString(), other.Save(folder / "inny.tqc"));
    prompt.AnswerFile(wxString(folder / "inny.tqc"));
    Click(&dialog, CDialogMeterServiceBluetooth::k_load);
    EXPECT_EQ(1u, prompt.Messages().size());
    EXPECT_EQ(wxString(121, 'z'), text(CDialogMeterServiceBluetooth::k_data));
    EXPECT_EQ(wxString::Format("%u", 0x7A7Au), text(CDialogMeterServiceBluetooth::k_serial));
    EXPECT_EQ(wxString::FromUTF8("Dane pochodzą z pliku"), source());
    EXPECT_EQ("open", prompt.shown().back().kind);
    // The load dialog starts in the folder remembered from the save.
    EXPECT_EQ(folder.path(), prompt.shown().back().file.folder);
}

// "Ustawienia wyświetlacza" of a simulated TQ-246: a place changed and
// sent with OK, then shown again from the meter.
TEST(MeterBluetoothSite, Tq246DisplayIsWrittenAndReadBack) {
    ScriptedPrompt prompt;
    // Declared before the site, the simulator is destroyed after it and so outlives the link that
    // uses it.
    SimTq246 sim;
    sim.SetRegister("I", "003C0101001F0010");
    // Thirty bytes in hex: places 0 to 13 hold codes 1 to 14, the rest 0. Screen 5, place 2 is
    // byte 3 * 4 + 1 = 13 and holds 14, "T2 - T3"; the last place, byte 29, starts at 0.
    sim.SetRegister("E", "0102030405060708090A0B0C0D0E00" + std::string(30, '0'));
    MeterSimSite site;
    ASSERT_NO_FATAL_FAILURE(site.Start(sim, "TQ246", k_tq246_meter));
    ASSERT_TRUE(site.device->IsCommandEnabled(24617));

    wxString first_shown;
    // Held by pointer so that it can be dropped before a second hook for the same dialog class is
    // set up.
    auto first = std::make_unique<WhenShown<CDialogMeterDisplay>>([&first_shown](CDialogMeterDisplay *d) {
        first_shown = Combo(d, 0, 0)->GetStringSelection();
        Combo(d, 9, 2)->SetSelection(13);
        // OnCommand below waits in the dialog's modal loop; without this click the test would not
        // go on.
        Click(d, wxID_OK);
    });
    // The command reports true when its dialog ended with OK and the write went through; on
    // failure the first message explains why.
    ASSERT_TRUE(site.device->OnCommand(24617)) << (prompt.Messages().empty() ? wxString() : prompt.Messages()[0]);
    EXPECT_EQ("Temperatura 1", first_shown);

    first.reset();
    wxString again_first, again_last, again_14;
    WhenShown<CDialogMeterDisplay> second([&](CDialogMeterDisplay *d) {
        again_first = Combo(d, 0, 0)->GetStringSelection();
        again_14 = Combo(d, 4, 1)->GetStringSelection();
        again_last = Combo(d, 9, 2)->GetStringSelection();
        // Cancelling the second pass sends nothing, so what it shows is what the meter gave back,
        // and the command returns false.
        d->EndModal(wxID_CANCEL);
    });
    EXPECT_FALSE(site.device->OnCommand(24617));
    EXPECT_EQ("Temperatura 1", again_first);
    EXPECT_EQ("T2 - T3", again_14);
    EXPECT_EQ("T2 - Tpr", again_last);
    EXPECT_TRUE(prompt.Messages().empty());
    site.Stop();
}

// "Ustawienia bluetooth" of a simulated TQ-251v2: the PIN and the state
// after power-off changed and sent with OK, then shown again.
TEST(MeterBluetoothSite, Tq251v2BluetoothIsWrittenAndReadBack) {
    ScriptedPrompt prompt;
    SimTq251v2 sim;
    MeterSimSite site;
    ASSERT_NO_FATAL_FAILURE(site.Start(sim, "TQ251v2", k_tq251v2_meter));
    ASSERT_TRUE(site.device->IsCommandEnabled(25167));

    // The values are copied out while the dialog is open, because the pointer given to the hook is
    // of use only inside it.
    struct Shown {
        wxString pin, printer, address;
        bool on = false, active = false;
    };
    const auto shown_by = [](CDialogMeterBluetooth *d) {
        return Shown{Edit(d, Form::k_pin)->GetValue(), Edit(d, Form::k_printer_pin)->GetValue(),
                     Edit(d, Form::k_address)->GetValue(), Radio(d, Form::k_module_on)->GetValue(),
                     Radio(d, Form::k_active)->GetValue()};
    };
    Shown before;
    auto first = std::make_unique<WhenShown<CDialogMeterBluetooth>>([&](CDialogMeterBluetooth *d) {
        // Taken before the edits, so that the checks on "before" see what the meter held at the
        // start.
        before = shown_by(d);
        Edit(d, Form::k_pin)->ChangeValue("4321");
        Radio(d, Form::k_active)->SetValue(true);
        Click(d, wxID_OK);
    });
    ASSERT_TRUE(site.device->OnCommand(25167)) << (prompt.Messages().empty() ? wxString() : prompt.Messages()[0]);
    EXPECT_EQ("1234", before.pin);
    EXPECT_EQ("4660", before.printer);
    EXPECT_EQ("0011AABBCCDD", before.address);
    EXPECT_TRUE(before.on);
    EXPECT_FALSE(before.active);

    first.reset();
    Shown after;
    WhenShown<CDialogMeterBluetooth> second([&](CDialogMeterBluetooth *d) {
        after = shown_by(d);
        d->EndModal(wxID_CANCEL);
    });
    EXPECT_FALSE(site.device->OnCommand(25167));
    EXPECT_EQ("4321", after.pin);
    // The printer PIN was not edited and has to survive the write of the other settings.
    EXPECT_EQ("4660", after.printer);
    EXPECT_TRUE(after.on);
    EXPECT_TRUE(after.active);
    EXPECT_TRUE(prompt.Messages().empty());
    site.Stop();
}

// "Ustawienia serwisowe Bluetooth" of a simulated TQ-251v2: the module's
// data and the panel's serial number shown; Return ends the dialog with
// OK, which the command reports.
TEST(MeterBluetoothSite, Tq251v2ServiceDataAreShown) {
    ScriptedPrompt prompt;
    SimTq251v2 sim;
    MeterSimSite site;
    ASSERT_NO_FATAL_FAILURE(site.Start(sim, "TQ251v2", k_tq251v2_meter));
    ASSERT_TRUE(site.device->IsCommandEnabled(25168));
    wxString data, serial, title;
    WhenShown<CDialogMeterServiceBluetooth> act([&](CDialogMeterServiceBluetooth *d) {
        data = Edit(d, CDialogMeterServiceBluetooth::k_data)->GetValue();
        serial = Edit(d, CDialogMeterServiceBluetooth::k_serial)->GetValue();
        title = d->GetTitle();
        // Return has to end the dialog even while the data field has the focus.
        Edit(d, CDialogMeterServiceBluetooth::k_data)->SetFocus();
        wxKeyEvent enter(wxEVT_CHAR_HOOK);
        enter.m_keyCode = WXK_RETURN;
        enter.SetEventObject(d);
        // The key event is handed to the dialog's own handler, so the test does not depend on the
        // desktop delivering real key strokes.
        d->GetEventHandler()->ProcessEvent(enter);
    });
    // The dialog has no OK button, yet Return gives wxID_OK, and so the command returns true.
    EXPECT_TRUE(site.device->OnCommand(25168));
    EXPECT_EQ(wxString(121, 'b'), data);
    EXPECT_EQ("1234", serial);
    EXPECT_EQ("miernik - Ustawienia serwisowe Bluetooth", title);
    EXPECT_TRUE(prompt.Messages().empty());
    site.Stop();
}
