// The TQ-246's panel calibration of a simulated meter as a user sees it:
// the block read into the dialog, saved as a ".tqc" file, the meter's block
// changed behind its back, the file loaded and written, and the dialog
// showing what the meter holds again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <wx/button.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/cfg_tree.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/app/tests/modal_dialog_helper.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/meters/MeterCalibration.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/devices/meters/tests/meter_site_helper.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"
#include "sim/sim_models.h"
#include "sim/sim_tq246.h"

namespace {

// The Polish literals are UTF-8, and a plain wxString(const char *) would decode them by the
// current locale. Going through FromUTF8 keeps the comparisons the same on every machine.
wxString U(const char *text) { return wxString::FromUTF8(text); }

// The block's checksum: CRC-16/MODBUS bit by bit over bytes 63 down to 2.
std::vector<uint8_t> Sealed(std::vector<uint8_t> block) {
    // Takes the block by value, so the caller's copy keeps its old checksum. Bytes 0 and 1 hold
    // the result and stay out of the sum, so sealing a sealed block again changes nothing. The
    // block needs at least two bytes.
    uint16_t crc = 0xFFFF;
    // The index is one ahead of the byte it reads, so an unsigned counter can run downwards: for
    // 64 bytes i goes from 64 to 3 and reads bytes 63 to 2.
    for (size_t i = block.size(); i > 2; --i) {
        crc ^= block[i - 1];
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    // High byte first: a sum of 0x1234 gives block[0] = 0x12 and block[1] = 0x34.
    block[0] = static_cast<uint8_t>(crc >> 8);
    block[1] = static_cast<uint8_t>(crc);
    return block;
}

// The meter keeps a block at reversed addresses.
std::vector<uint8_t> ByAddress(const std::vector<uint8_t> &block) { return {block.rbegin(), block.rend()}; }

using CalibrationShown = WhenShown<CDialogMeterCalibration>;

// What the dialog shows: a few fields, the two texts and the buttons.
struct Seen {
    // Kept as copies, because the checks run after the modal dialog has closed. seen_in fills the
    // members by position, so their order here must match its return list.
    wxString title, serial, version, b_r3, checksum, origin;
    bool set_checksum = false, save = false, write = false, coefficients_shown = false, resistances_shown = false;
};

Seen seen_in(CDialogMeterCalibration *d) {
    const auto text = [d](int id) {
        auto *edit = dynamic_cast<wxTextCtrl *>(d->FindWindow(id));
        return edit != nullptr ? edit->GetValue() : wxString("<none>");
    };
    const auto label = [d](int id) {
        wxWindow *w = d->FindWindow(id);
        return w != nullptr ? w->GetLabel() : wxString("<none>");
    };
    const auto enabled = [d](int id) {
        wxWindow *w = d->FindWindow(id);
        return w != nullptr && w->IsEnabled();
    };
    const auto shown = [d](int id) {
        wxWindow *w = d->FindWindow(id);
        return w != nullptr && w->IsShown();
    };
    // The last two entries are strict in opposite ways: coefficients count as shown only if both
    // sampled fields are visible, resistances as soon as either is. A false resistances_shown
    // therefore means neither one is visible.
    return {d->GetTitle(),
            text(2303),
            text(2306),
            text(2667),
            label(MeterCalibrationForm::k_checksum),
            label(MeterCalibrationForm::k_origin),
            enabled(MeterCalibrationForm::k_set_checksum),
            enabled(MeterCalibrationForm::k_save),
            enabled(MeterCalibrationForm::k_write),
            shown(2667) && shown(2903),
            shown(2669) || shown(2895)};
}

}  // namespace

TEST(MeterCalibrationSite, Tq246PanelBlockSavedLoadedWrittenAndReadBack) {
    TestFormatOptions options(',');
    TempFolder config;
    // The last_dir check at the end of the test reads this same config tree, so the config is
    // loaded before any file is chosen.
    GetClientConfig().Load(config.path());
    TempFolder files;
    ScriptedPrompt prompt;
    SimTq246 sim;
    sim.SetRegister("I", "003C0101001F0010");
    std::vector<uint8_t> original(64, 0);
    // High byte first: 0x10E1 = 16 * 256 + 225 = 4321.
    original[2] = 0x10;  // serial 4321
    original[3] = 0xE1;
    // With the two zero bytes after them these make 0x3FC00000, which is 1.5 as a big-endian IEEE
    // 754 single.
    original[26] = 0x3F;  // b_R3 1.5
    original[27] = 0xC0;
    original[62] = 0x0B;  // T, P, B
    original[63] = 0x55;
    // Sealed last, as the checksum covers every byte set above.
    original = Sealed(original);
    sim.SetCalibration(0, ByAddress(original));

    // Declared after the simulator it talks to, so it is destroyed first.
    MeterSimSite site;
    ASSERT_NO_FATAL_FAILURE(site.Start(sim, "TQ246", k_tq246_meter));
    ASSERT_TRUE(site.device->IsCommandEnabled(24606));

    std::vector<uint8_t> changed = original;
    // The serial becomes 0x1000 = 4096. With the block sealed again, its checksum is valid and the
    // serial tells it apart from the saved one.
    changed[3] = 0x00;
    changed = Sealed(changed);
    Seen opened, loaded, written;
    // Both answers are queued before the dialog opens, in the order the clicks use them. The first
    // has no extension and the second has, so loading finds the file only if ".tqc" was added on
    // saving.
    prompt.AnswerFile(wxString(files / "panel"));
    prompt.AnswerFile(wxString(files / "panel.tqc"));
    // Has to exist before OnCommand, which does not return until the dialog closes; the steps run
    // while it is open.
    CalibrationShown act([&](CDialogMeterCalibration *d) {
        opened = seen_in(d);
        Click(d, MeterCalibrationForm::k_save);
        // Done after the save, so the file holds serial 4321 while the meter now holds 4096.
        sim.SetCalibration(0, ByAddress(changed));
        Click(d, MeterCalibrationForm::k_load);
        loaded = seen_in(d);
        Click(d, MeterCalibrationForm::k_write);
        written = seen_in(d);
        // Return closes the dialog as OK; nothing more is sent.
        wxKeyEvent enter(wxEVT_CHAR_HOOK);
        // The event's constructor takes only the type, so the key code is set by hand.
        enter.m_keyCode = WXK_RETURN;
        d->GetEventHandler()->ProcessEvent(enter);
    });
    EXPECT_TRUE(site.device->OnCommand(24606)) << (prompt.Messages().empty() ? wxString() : prompt.Messages()[0]);
    EXPECT_TRUE(prompt.Messages().empty());

    EXPECT_EQ(U("miernik - Dane kalibracyjne panelu"), opened.title);
    EXPECT_EQ("4321", opened.serial);
    EXPECT_EQ("TPB", opened.version);
    EXPECT_EQ("1.500", opened.b_r3);
    EXPECT_EQ(U("Suma kontrolna jest prawidłowa"), opened.checksum);
    EXPECT_EQ(U("Dane pochodzą z pamięci kalibracji panelu"), opened.origin);
    EXPECT_FALSE(opened.set_checksum);
    EXPECT_TRUE(opened.save);
    // Writing stays off while the block shown came from the meter; loading a file turns it on.
    EXPECT_FALSE(opened.write);
    // The simulated panel's revision is below 30: coefficients.
    EXPECT_TRUE(opened.coefficients_shown);
    EXPECT_FALSE(opened.resistances_shown);

    EXPECT_EQ(U("Dane pochodzą z pliku"), loaded.origin);
    // 4321 and not 4096: the block comes from the file, not from the meter's changed memory.
    EXPECT_EQ("4321", loaded.serial);
    EXPECT_TRUE(loaded.write);
    EXPECT_FALSE(loaded.set_checksum);

    EXPECT_EQ(U("Dane pochodzą z pamięci kalibracji panelu"), written.origin);
    EXPECT_FALSE(written.write);
    EXPECT_EQ("4321", written.serial);
    // Compares the whole block, checksum included, in the meter's reversed order, so the write
    // must have replaced the changed one completely.
    EXPECT_EQ(ByAddress(original), sim.Calibration(0));
    EXPECT_NE(nullptr, cfg_get(GetClientConfig().tree(), "options", "last_dir"));
    // The folder alone is remembered, without the file name.
    EXPECT_STREQ(files.path().c_str(), cfg_get(GetClientConfig().tree(), "options", "last_dir"));
    site.Stop();
}

// A probe T3 block with a wrong checksum: the meter recomputes it, the
// dialog shows the mended block, and Escape closes it with nothing sent;
// only probe T3's requests go out.
TEST(MeterCalibrationSite, Tq246ProbeT3ChecksumSetByTheMeter) {
    TestFormatOptions options(',');
    ScriptedPrompt prompt;
    SimTq246 sim;
    sim.SetRegister("I", "003C0101001F0010");
    // Left unsealed on purpose: its checksum bytes stay zero, which does not match the data.
    std::vector<uint8_t> wrong(48, 0);
    wrong[44] = 0x00;  // probe serial 77
    wrong[45] = 0x4D;
    sim.SetCalibration(2, ByAddress(wrong));

    MeterSimSite site;
    ASSERT_NO_FATAL_FAILURE(site.Start(sim, "TQ246", k_tq246_meter));
    ASSERT_TRUE(site.device->IsCommandEnabled(24613));
    // Drops what was sent while starting, so the counts below cover the command alone.
    sim.ClearRequests();

    Seen opened, mended;
    wxString write_label;
    // Starts at a value other than wxID_CANCEL, so the check below also fails if the dialog never
    // opens.
    int closed_with = 0;
    CalibrationShown act([&](CDialogMeterCalibration *d) {
        opened = seen_in(d);
        write_label = d->FindWindow(MeterCalibrationForm::k_write)->GetLabel();
        Click(d, MeterCalibrationForm::k_set_checksum);
        mended = seen_in(d);
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        d->GetEventHandler()->ProcessEvent(escape);
        closed_with = d->GetReturnCode();
        // If Escape did not close the dialog, this ends it so that OnCommand can return.
        // closed_with keeps the earlier value, so the test still fails.
        if (closed_with != wxID_CANCEL) d->EndModal(wxID_ABORT);
    });
    // A cancelled dialog gives false, even though the meter's checksum was set meanwhile; closing
    // with Return gives true in the test above.
    EXPECT_FALSE(site.device->OnCommand(24613));
    EXPECT_EQ(wxID_CANCEL, closed_with);
    EXPECT_TRUE(prompt.Messages().empty());

    EXPECT_EQ(U("miernik - Dane kalibracyjne sondy T3"), opened.title);
    EXPECT_EQ("77", opened.serial);
    EXPECT_EQ(U("Błąd sumy kontrolnej"), opened.checksum);
    EXPECT_EQ(U("Dane pochodzą z pamięci kalibracji sondy"), opened.origin);
    EXPECT_EQ(U("Zapis danych do sondy"), write_label);
    EXPECT_TRUE(opened.set_checksum);
    EXPECT_FALSE(opened.save);
    EXPECT_FALSE(opened.write);

    EXPECT_EQ(U("Suma kontrolna jest prawidłowa"), mended.checksum);
    EXPECT_FALSE(mended.set_checksum);
    EXPECT_TRUE(mended.save);
    EXPECT_EQ("77", mended.serial);

    // Two M6 fit the block shown at opening and the one shown after the click; the single S7 fits
    // the one click on the checksum button.
    EXPECT_EQ(2u, sim.Count("M6"));
    EXPECT_EQ(1u, sim.Count("S7"));
    for (const char *other : {"M0", "M1", "M2", "M3", "M7", "SS", "S3"}) EXPECT_EQ(0u, sim.Count(other)) << other;
    site.Stop();
}

// Every other meter's blocks with a wrong checksum: "Ustawienie sumy kontrolnej" has the meter recompute it,
// so the block reads back valid and can be saved.
TEST(MeterCalibrationSite, EachMetersChecksumSetByTheMeter) {
    struct Case {
        const char *name, *sim, *type;
        const MeterModel &model;
        int command;
    };
    // A panel and a probe of one meter share the simulator and the model and differ only in the
    // command.
    const Case cases[] = {
        {"TQ-231 panel", "tq231", "TQ231", k_tq231_meter, 23106},
        {"TQ-241 panel", "tq241", "TQ241", k_tq241_meter, 24106},
        {"TQ-251 panel", "tq251", "TQ251", k_tq251_meter, 25106},
        {"TQ-251 probe", "tq251", "TQ251", k_tq251_meter, 25108},
        {"TQ-251v2 panel", "tq251v2", "TQ251v2", k_tq251v2_meter, 25156},
        {"TQ-251v2 probe", "tq251v2", "TQ251v2", k_tq251v2_meter, 25160},
    };
    TestFormatOptions options(',');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompt prompt;
        // The simulators a user tries, with their logs.
        SimBench bench;
        // The name must be one the lookup knows, as its result is used straight away.
        sim_model_find(c.sim)->make(bench);
        MeterSimSite site;
        // A fatal failure inside Start would only leave Start. The macro ends the whole test here,
        // so the remaining meters are not tried.
        ASSERT_NO_FATAL_FAILURE(site.Start(*bench.device, c.type, c.model));
        ASSERT_TRUE(site.device->IsCommandEnabled(c.command));
        Seen opened, mended;
        CalibrationShown act([&](CDialogMeterCalibration *d) {
            opened = seen_in(d);
            Click(d, MeterCalibrationForm::k_set_checksum);
            mended = seen_in(d);
            d->EndModal(wxID_CANCEL);
        });
        site.device->OnCommand(c.command);
        EXPECT_TRUE(prompt.Messages().empty());
        // No block is set in this test, so the error relies on the block each simulator starts
        // with.
        EXPECT_EQ(U("Błąd sumy kontrolnej"), opened.checksum);
        EXPECT_TRUE(opened.set_checksum);
        EXPECT_FALSE(opened.save);
        EXPECT_EQ(U("Suma kontrolna jest prawidłowa"), mended.checksum);
        EXPECT_FALSE(mended.set_checksum);
        EXPECT_TRUE(mended.save);
        site.Stop();
    }
}

namespace {

// A device that is never asked: the dialogs below are only looked at.
class QuietLink : public CalibrationLink {
public:
    // Every call reports failure and Read leaves its vector alone, so whatever the dialogs show
    // comes from the form they are given.
    bool CheckCommunication() override { return false; }
    bool SetChecksum() override { return false; }
    bool Read(std::vector<uint8_t> &) override { return false; }
    bool Write(const std::vector<uint8_t> &) override { return false; }
    std::optional<uint16_t> Revision() override { return std::nullopt; }
};

}  // namespace

// Every kind's dialog: each field a read-only edit named by its caption,
// the origin text of a panel or a probe, and the TQ-246 panel's layout by
// the revision its block was read with.
TEST(MeterCalibrationDialog, EveryKindsFieldsAndTheTq246Layouts) {
    TestFormatOptions options(',');
    QuietLink link;
    for (const CalibrationTable *t :
         {&k_tq231_panel_calibration, &k_tq231_probe_calibration, &k_tq241_panel_calibration,
          &k_tq246_panel_calibration, &k_tq246_probe_t2_calibration, &k_tq246_probe_t3_calibration,
          &k_tq251_panel_calibration, &k_tq251_probe_calibration, &k_tq251v2_panel_calibration,
          &k_tq251v2_probe_calibration}) {
        SCOPED_TRACE(t->caption);
        // All zeros but sealed, at the size the table gives, so the checksum is valid for each
        // kind.
        MeterCalibrationForm form(*t, Sealed(std::vector<uint8_t>(t->size, 0)));
        CDialogMeterCalibration dialog(nullptr, "miernik", form, link);
        // Show and not ShowModal, so the test goes on at once and can look at the controls itself.
        dialog.Show();
        PumpEvents();
        EXPECT_EQ(U("miernik - ") + U(t->caption) + t->suffix, dialog.GetTitle());
        for (const CalibrationField &f : t->fields) {
            auto *edit = dynamic_cast<wxTextCtrl *>(dialog.FindWindow(f.field));
            // Fatal, because the edit is used on the next lines.
            ASSERT_NE(nullptr, edit) << f.caption;
            EXPECT_FALSE(edit->IsEditable()) << f.caption;
            EXPECT_EQ(U(f.caption), edit->GetName());
        }
        EXPECT_EQ(U(t->panel ? "Zapis danych do urządzenia" : "Zapis danych do sondy"),
                  dialog.FindWindow(MeterCalibrationForm::k_write)->GetLabel());
        EXPECT_FALSE(dialog.FindWindow(MeterCalibrationForm::k_write)->IsEnabled());
        EXPECT_EQ(U("Zamknij"), dialog.FindWindow(wxID_CANCEL)->GetLabel());
    }

    // The two sides of the limit: 29 is the last revision with coefficients, 30 the first with
    // resistances.
    for (const uint16_t revision : {29, 30}) {
        MeterCalibrationForm form(k_tq246_panel_calibration, Sealed(std::vector<uint8_t>(64, 0)), revision);
        CDialogMeterCalibration dialog(nullptr, "miernik", form, link);
        dialog.Show();
        PumpEvents();
        const bool resistances = revision >= 30;
        // Both sets of controls exist at either revision and the unused one is only hidden, so
        // FindWindow finds them all.
        for (int id : {2314, 2315, 2666, 2667, 2900, 2901, 2902, 2903})
            EXPECT_EQ(!resistances, dialog.FindWindow(id)->IsShown()) << revision << " " << id;
        for (int id : {2321, 2322, 2323, 2324, 2668, 2669, 2670, 2671, 2892, 2895, 2899})
            EXPECT_EQ(resistances, dialog.FindWindow(id)->IsShown()) << revision << " " << id;
        // The same zero block reads "0.000" as a coefficient in 2667 at revision 29 and "0 Ohm" as
        // a resistance in 2669 at revision 30.
        EXPECT_EQ(resistances ? U("0 Ohm") : U("0.000"),
                  dynamic_cast<wxTextCtrl *>(dialog.FindWindow(resistances ? 2669 : 2667))->GetValue());
    }
}
