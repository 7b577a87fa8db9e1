// The site configuration dialogs' edits of a configuration tree, without
// windows: the device list, naming, ports, type rules, the checks of OK and
// the automatic configuration's number.
#include <gtest/gtest.h>

#include <string>

#include "qvxcwin/app/ErrorMessage.h"
#include "qvxcwin/app/SiteConfigForms.h"

namespace {

// A tree of its own for each test, with an editor that works on it directly. Devices are changed
// through the form and the editor, and the stored keys are then read back from the tree.
class SiteConfig : public ::testing::Test {
protected:
    void SetUp() override {
        cfg_zero(&tree);
        ASSERT_EQ(0, cfg_init(&tree));
    }
    void TearDown() override { cfg_free(&tree); }
    // The section is given without its "device/" part, just as Add returns it. A key that is not
    // there gives null.
    const char *Value(const std::string &section, const char *key) {
        return cfg_get(&tree, ("device/" + section).c_str(), key);
    }
    // A new device of the type row through the device dialog's form.
    std::string Add(int row, const wxString &port, int64_t now = 1700000000) {
        DeviceTypeForm form;
        editor.PrepareAdd(form);
        form.OnTypeChanged(row);
        if (!port.empty()) {
            form.ChooseConnection(DeviceTypeForm::kSerial);
            form.SetText(DeviceTypeForm::kPort, port);
        }
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a string.
        EXPECT_FALSE(form.Validate().has_value());
        // Accept turns the fields into the results, such as m_strName and m_strPath, so it comes
        // before the editor takes the form.
        form.Accept();
        return editor.Add(form, now);
    }
    cfg_tree_t tree;
    SiteConfigEditor editor{&tree};
};

// Indexes into DeviceTypeRows, so they have to follow when a row is added or moved before them.
const int k_tq205 = 0, k_tq211_special = 2, k_tq217 = 4, k_tq224 = 5;

}  // namespace

TEST(DeviceTypeRows, TheTwentyTwoTypes) {
    const auto &rows = DeviceTypeRows();
    ASSERT_EQ(22u, rows.size());
    EXPECT_STREQ("QELTRO TQ-217 {TQ-218)", rows[k_tq217].title);
    EXPECT_STREQ("QELTRO ZO-421V", rows[14].title);
    // Title and kind need not agree: this row is shown as ZO-421V, while its kind is TQ421A.
    EXPECT_STREQ("TQ421A", rows[14].kind);
    EXPECT_FALSE(rows[14].usb);
    EXPECT_STREQ("QELTRO KAPSEL 23 (Plinq)", rows[21].title);
    EXPECT_EQ(1, rows[21].interface);
    EXPECT_EQ(1, rows[k_tq211_special].special);
    // The arguments are kind, special flag and interface, and all three must match a row. The
    // lower-case kind and the TQ205 with interface 1 below therefore find nothing.
    EXPECT_EQ(k_tq211_special, FindDeviceTypeRow("TQ211", 1, 0));
    EXPECT_EQ(19, FindDeviceTypeRow("KAPSEL_22", 0, 1));
    EXPECT_EQ(-1, FindDeviceTypeRow("tq205", 0, 0));
    EXPECT_EQ(-1, FindDeviceTypeRow("TQ205", 0, 1));
}

// The RI-208 rows of the button loggers say what they need and which row
// takes a bare 1-Wire line master; the other rows say nothing.
TEST(DeviceTypeRows, TheReaderRowsNameTheLineMasterRow) {
    const std::vector<DeviceTypeRow> &rows = DeviceTypeRows();
    int hinted = 0;
    for (size_t i = 0; i < rows.size(); i++) {
        const wxString hint = DeviceTypeHint(static_cast<int>(i));
        const std::string title = rows[i].title;
        SCOPED_TRACE(title);
        // Worked out from the title alone, so the comparison below fails both for a reader row
        // without a hint and for another row that has one.
        const bool reader = title.rfind("QELTRO KAPSEL", 0) == 0 && title.find("(RI-208)") != std::string::npos;
        EXPECT_EQ(reader, !hint.empty());
        if (reader) {
            EXPECT_NE(wxNOT_FOUND, hint.Find("(Plinq)"));
            // The row it names is there, for the same kind.
            EXPECT_LE(0, FindDeviceTypeRow(rows[i].kind, 0, 1));
            hinted++;
        }
    }
    // Keeps the loop from passing when no title matches at all.
    EXPECT_EQ(3, hinted);
    // A row number before the first or past the last gives an empty text, so a list with nothing
    // chosen can be asked too.
    EXPECT_TRUE(DeviceTypeHint(-1).empty());
    EXPECT_TRUE(DeviceTypeHint(static_cast<int>(rows.size())).empty());
}

TEST_F(SiteConfig, NamesOfNewDevicesAreMadeUnique) {
    const std::string a = Add(k_tq205, wxString());
    const std::string b = Add(k_tq205, wxString());
    const std::string c = Add(k_tq205, wxString());
    EXPECT_STREQ("TQ205", Value(a, "name"));
    EXPECT_STREQ("TQ205_2", Value(b, "name"));
    EXPECT_STREQ("TQ205_3", Value(c, "name"));
    EXPECT_STREQ("usb:", Value(a, "path"));
    EXPECT_STREQ("0", Value(a, "interface"));
    // Three adds in one second got sections of their own.
    EXPECT_EQ("1700000000", a);
    // The section is named after the time, raised by one while the name is taken: 1700000000 is in
    // use, so the second device gets 1700000001 and the third 1700000002.
    EXPECT_EQ("1700000001", b);
    EXPECT_EQ("1700000002", c);
    // Only the TQ211 carries the special flag.
    EXPECT_EQ(nullptr, Value(a, "tq211_special"));
    const std::string zi = Add(k_tq211_special, "/dev/ttyS1");
    EXPECT_STREQ("1", Value(zi, "tq211_special"));
}

TEST_F(SiteConfig, RowsShowTheAddressTextOfEachPath) {
    Add(k_tq217, "serial:/dev/pts/7");
    Add(k_tq205, wxString(), 1);
    const auto rows = editor.Rows();
    ASSERT_EQ(2u, rows.size());
    // Section 1 was added last but comes first, before 1700000000.
    EXPECT_EQ("1", rows[0].section);
    EXPECT_EQ(wxString("usb:"), rows[0].port);
    EXPECT_EQ(wxString("TQ217"), rows[1].name);
    EXPECT_EQ(wxString("TQ217"), rows[1].type);
    // The list shows the bare port, while the tree keeps the path with its "serial:" prefix, as
    // checked next.
    EXPECT_EQ(wxString("/dev/pts/7"), rows[1].port);
    EXPECT_STREQ("serial:/dev/pts/7", Value(rows[1].section, "path"));
}

TEST_F(SiteConfig, EditKeepsNameAndExtraKeysUntilTheTypeChanges) {
    const std::string s = Add(k_tq217, "/dev/ttyUSB0");
    const std::string path = "device/" + s;
    // A name the user gave and a key the form does not show, to see which edits keep them.
    cfg_set(&tree, path.c_str(), "name", "Chłodnia 1");
    cfg_set(&tree, path.c_str(), "timeout", "400");
    cfg_set_int(&tree, (path + "/device_window_list/1").c_str(), "window_id", 5);
    {
        DeviceTypeForm form;
        editor.PrepareEdit(s, form);
        EXPECT_EQ(k_tq217, form.Value(DeviceTypeForm::kType));
        EXPECT_EQ(DeviceTypeForm::kSerial, form.Value(DeviceTypeForm::kConnection));
        EXPECT_EQ(wxString("/dev/ttyUSB0"), form.Text(DeviceTypeForm::kPort));
        EXPECT_FALSE(form.Validate().has_value());
        form.Accept();
        // Its own port is no conflict.
        EXPECT_EQ(0, form.Conflicts());
        // The type is the same as before, so the name and the timeout have to survive this update.
        editor.Update(s, form);
    }
    EXPECT_STREQ("Chłodnia 1", Value(s, "name"));
    EXPECT_STREQ("400", Value(s, "timeout"));
    {
        DeviceTypeForm form;
        editor.PrepareEdit(s, form);
        // A new type resets the name to the type's own and drops extra keys such as the timeout,
        // while the port stays.
        form.OnTypeChanged(k_tq224);
        EXPECT_EQ(DeviceTypeForm::kSerial, form.Value(DeviceTypeForm::kConnection));
        form.Accept();
        editor.Update(s, form);
    }
    EXPECT_STREQ("TQ224", Value(s, "type"));
    EXPECT_STREQ("TQ224", Value(s, "name"));
    EXPECT_EQ(nullptr, Value(s, "timeout"));
    EXPECT_STREQ("serial:/dev/ttyUSB0", Value(s, "path"));
    // The window selection stays with the section.
    EXPECT_EQ(5, cfg_get_int(&tree, (path + "/device_window_list/1").c_str(), "window_id", -1));
}

TEST_F(SiteConfig, APortOfAnotherDeviceIsAConflict) {
    Add(k_tq217, "/dev/ttyUSB0");
    DeviceTypeForm form;
    editor.PrepareAdd(form);
    form.OnTypeChanged(k_tq224);
    // No ChooseConnection is needed, as a type with serial only has already set it.
    form.SetText(DeviceTypeForm::kPort, "/dev/ttyUSB0");
    form.Accept();
    EXPECT_EQ("TQ224", form.m_strName);
    EXPECT_EQ(1, form.Conflicts());
}

TEST_F(SiteConfig, AnotherUsbDeviceIsNoConflict) {
    const std::string first = Add(k_tq205, "");
    ASSERT_STREQ("usb:", Value(first, "path"));
    DeviceTypeForm form;
    editor.PrepareAdd(form);
    form.OnTypeChanged(k_tq205);
    EXPECT_EQ(DeviceTypeForm::kUsb, form.Value(DeviceTypeForm::kConnection));
    ASSERT_FALSE(form.Validate().has_value());
    form.Accept();
    EXPECT_EQ("usb:", form.m_strPath);
    // Unlike a serial port, "usb:" names no particular device, so two devices may carry the same
    // path.
    EXPECT_EQ(0, form.Conflicts());
}

TEST_F(SiteConfig, ChecksOfOkInTheirOrder) {
    DeviceTypeForm form;
    editor.PrepareAdd(form);
    // Each step below mends just the error reported before it, which brings out the next check:
    // type, connection, port, then the characters of the port.
    auto error = form.Validate();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(wxString::FromUTF8("Nie wybrano typu urządzenia !"), error->Text());
    EXPECT_EQ(wxICON_ERROR, error->icon);
    // A type with both ways leaves the choice open.
    form.OnTypeChanged(k_tq217);
    error = form.Validate();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(wxString::FromUTF8("Nie wybrano sposobu podłączenia urządzenia !"), error->Text());
    form.ChooseConnection(DeviceTypeForm::kSerial);
    // Spaces alone count as no port.
    form.SetText(DeviceTypeForm::kPort, "  ");
    error = form.Validate();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(wxString::FromUTF8("Nie wybrano portu szeregowego !"), error->Text());
    EXPECT_EQ(DeviceTypeForm::kPort, error->field);
    // A character a path cannot hold in its code page is named.
    form.SetText(DeviceTypeForm::kPort, wxString::FromUTF8("/dev/tty℃"));
    error = form.Validate();
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(wxNOT_FOUND, error->Text().Find("U+2103"));
    // The bad port text is still in its field, but with USB chosen it is no longer checked.
    form.ChooseConnection(DeviceTypeForm::kUsb);
    EXPECT_FALSE(form.Validate().has_value());
    form.Accept();
    EXPECT_EQ("usb:", form.m_strPath);
    EXPECT_EQ(DeviceTypeForm::kUsb, form.m_nConnection);
}

TEST_F(SiteConfig, TypeRulesSetTheConnectionChoice) {
    DeviceTypeForm form;
    editor.PrepareAdd(form);
    // Without a type neither way can be chosen.
    EXPECT_FALSE(form.CurrentChoices().serial_enabled);
    EXPECT_FALSE(form.CurrentChoices().usb_enabled);
    // USB only: USB chosen, ports off.
    form.OnTypeChanged(k_tq205);
    EXPECT_EQ(DeviceTypeForm::kUsb, form.Value(DeviceTypeForm::kConnection));
    EXPECT_FALSE(form.CurrentChoices().serial_enabled);
    EXPECT_FALSE(form.CurrentChoices().ports_enabled);
    // Serial only: serial chosen, ports on.
    form.OnTypeChanged(k_tq224);
    EXPECT_EQ(DeviceTypeForm::kSerial, form.Value(DeviceTypeForm::kConnection));
    EXPECT_TRUE(form.CurrentChoices().ports_enabled);
    EXPECT_FALSE(form.CurrentChoices().usb_enabled);
    // Both: the choice stays.
    form.OnTypeChanged(k_tq217);
    EXPECT_EQ(DeviceTypeForm::kSerial, form.Value(DeviceTypeForm::kConnection));
    // Switching to USB by hand shows that a type with both ways keeps the choice it finds and does
    // not fall back to serial.
    form.ChooseConnection(DeviceTypeForm::kUsb);
    form.OnTypeChanged(k_tq211_special);
    EXPECT_EQ(DeviceTypeForm::kUsb, form.Value(DeviceTypeForm::kConnection));
    EXPECT_FALSE(form.CurrentChoices().ports_enabled);
}

TEST_F(SiteConfig, PortsFromTheServerAndFromOtherDevices) {
    Add(k_tq217, "/dev/ttyS10");
    DeviceTypeForm form;
    editor.PrepareAdd(form);
    // The configured port is listed.
    auto list = form.FillPortList();
    ASSERT_EQ(1u, list.texts.size());
    // Nothing is typed yet, so no entry is selected although the list has one.
    EXPECT_EQ(-1, list.selected);
    form.ClearPorts();
    // One port on each line, with an optional description after a colon. The carriage return is
    // dropped, the empty line skipped, and ttyS10, which the configured device uses too, is listed
    // once.
    form.ReadPorts("/dev/ttyUSB0:FT232R USB UART\n/dev/ttyS2\r\n\n/dev/ttyS10\n/dev/ttyS3:cut off");
    list = form.FillPortList();
    // Natural order; a line without its line feed is not a port.
    EXPECT_EQ((std::vector<wxString>{"/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0 (FT232R USB UART)"}), list.texts);
    // The chosen text names the port; choosing it stores the bare name.
    form.SetText(DeviceTypeForm::kPort, "/dev/ttyUSB0 (FT232R USB UART)");
    EXPECT_EQ(2, form.FillPortList().selected);
    // This type has serial only, so it sets the connection that Accept needs to write a "serial:"
    // path.
    form.OnTypeChanged(k_tq224);
    form.Accept();
    EXPECT_EQ("serial:/dev/ttyUSB0", form.m_strPath);
    // A typed path not in the list is added and chosen.
    form.SetText(DeviceTypeForm::kPort, "serial:/dev/pts/4");
    list = form.FillPortList();
    ASSERT_EQ(4u, list.texts.size());
    // Index 3 is the end of the list: the typed path is appended and not sorted in, as it would
    // otherwise stand before the ttyS ports.
    EXPECT_EQ(3, list.selected);
    form.Accept();
    EXPECT_EQ("serial:/dev/pts/4", form.m_strPath);
}

TEST(DeviceTypeForm, PortNamesOfShownAndTypedTexts) {
    // Turns a shown or typed text back into the bare name: the description from " (" on, the
    // "serial:" prefix and the outer spaces go.
    EXPECT_EQ(wxString("/dev/ttyUSB0"), DeviceTypeForm::PortName("/dev/ttyUSB0 (FT232R)"));
    EXPECT_EQ(wxString("/dev/pts/3"), DeviceTypeForm::PortName(" serial:/dev/pts/3 "));
    // A " (" at the start is part of the name.
    EXPECT_EQ(wxString("(x)"), DeviceTypeForm::PortName(" (x)"));
    // The prefix alone leaves an empty name.
    EXPECT_EQ(wxString(), DeviceTypeForm::PortName("serial:"));
}

TEST_F(SiteConfig, RemoveReplaceAndFinish) {
    const std::string a = Add(k_tq205, wxString());
    Add(k_tq217, "/dev/ttyS0");
    EXPECT_EQ(wxString("TQ205"), editor.NameOf(a));
    EXPECT_TRUE(editor.Remove(a));
    EXPECT_EQ(1u, editor.Rows().size());

    cfg_tree_t scan;
    cfg_zero(&scan);
    // The parsed text stands for the result of a scan. Device 8 lacks a name and has an unknown
    // key, and device 9 lacks the interface.
    ASSERT_EQ(0, cfg_parse(&scan, "/device/9\nname found\ntype TQ414\npath serial:/dev/ttyS4\n"
                                  "/device/8\ntype KAPSEL_21\ninterface 1\nextra x\n"));
    editor.ReplaceDevices(&scan);
    // Freed before the checks, so the editor must have copied the values it took over.
    cfg_free(&scan);
    const auto rows = editor.Rows();
    // Only the two scanned devices are left; the one on ttyS0 was replaced.
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("8", rows[0].section);
    EXPECT_STREQ("1", Value("8", "interface"));
    EXPECT_EQ(nullptr, Value("8", "name"));
    // Keys outside the known ones are not taken over. A missing name stays missing, whereas a
    // missing interface becomes "0", as device 9 shows.
    EXPECT_EQ(nullptr, Value("8", "extra"));
    EXPECT_STREQ("0", Value("9", "interface"));
    EXPECT_STREQ("found", Value("9", "name"));

    // Finish writes to the site's own section and not to a device.
    editor.Finish();
    EXPECT_STREQ("logger", cfg_get(&tree, "site", "name"));
    EXPECT_STREQ("1", cfg_get(&tree, "site", "auto-alias"));
}

TEST(AutoConfigForm, OneToTwoHundredFiftyFiveDevices) {
    AutoConfigForm form;
    EXPECT_EQ(wxString("1"), form.Text(AutoConfigForm::kCount));
    struct Case {
        const char *text;
        int count;  // 0: refused
    } cases[] = {{"1", 1}, {"255", 255}, {"300", 0}, {"0", 0}, {"-1", 0}, {"12a", 0}, {"", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        form.SetText(AutoConfigForm::kCount, c.text);
        const auto error = form.Validate();
        // The whole text has to be a number in the range, so "12a" is refused and not read as 12.
        EXPECT_EQ(c.count == 0, error.has_value());
        if (error) {
            EXPECT_NE(wxNOT_FOUND, error->Text().Find("zakresu 1 do 255"));
        }
        // Count is asked only after Validate has accepted the text.
        if (c.count != 0) {
            EXPECT_EQ(c.count, form.Count());
        }
    }
}

TEST(SiteAddress, TextsOfAddresses) {
    // An empty address and one with "local:" both mean the built-in server. The "serial:" and
    // "device:" prefixes are cut off, a TCP host gets its kind in brackets, and "usb:" stays
    // whole.
    EXPECT_EQ(wxString::FromUTF8("Serwer wewnętrzny"), FormatSiteAddress(""));
    EXPECT_EQ(wxString::FromUTF8("Serwer wewnętrzny"), FormatSiteAddress("local:x"));
    EXPECT_EQ(wxString("h (TCP/IP)"), FormatSiteAddress("tcp:h"));
    EXPECT_EQ(wxString("COM3"), FormatSiteAddress("serial:COM3"));
    EXPECT_EQ(wxString("/dev/ttyUSB0"), FormatSiteAddress("serial:/dev/ttyUSB0"));
    EXPECT_EQ(wxString("pipe"), FormatSiteAddress("device:pipe"));
    EXPECT_EQ(wxString("usb:"), FormatSiteAddress("usb:"));
}

TEST(ClientError, ACauseWithoutCodeIsAnUnknownError) {
    // Code 0 with a cause still gives the heading of an unknown error, then the extra text and the
    // cause with its number. The comparison stops after "#5: ", so the cause's own wording may
    // vary.
    EXPECT_TRUE(ClientErrorText(0, 5, "x", nullptr).StartsWith(wxString::FromUTF8("Błąd nieznany !\r\n\r\nx\r\nBłąd #5: ")));
}
