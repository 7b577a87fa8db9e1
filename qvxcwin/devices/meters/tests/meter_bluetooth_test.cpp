// The Bluetooth and display settings forms of the TQ-246 and TQ-251v2
// without a display: what a set of entries gives back, or the message that
// refuses it; and the Bluetooth service data kept in and taken from files.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/records/tq246_records.h"
#include "common/records/tq251v2_records.h"
#include "qvxcwin/devices/meters/MeterBluetooth.h"
#include "qvxcwin/devices/meters/MeterServiceBluetooth.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

using Form = MeterBluetoothForm;

const char k_pin_message[] = "Należy podać PIN z zadkresu <0001; 9999>";
const char k_printer_message[] = "Należy podać PIN drukarki z zadkresu <0000; 9999>";
const char k_module_message[] = "Należy wybrać stan włączenia modułu Bluetooth";
const char k_active_message[] = "Należy wybrać stan aktywności Bluetooth po wyłączeniu zasilania";

template <typename T>
std::vector<uint8_t> BytesOf(const T &r) {
    std::vector<uint8_t> b(sizeof r);
    memcpy(b.data(), &r, sizeof r);
    return b;
}
template <typename T>
T RecordOf(const std::vector<uint8_t> &b) {
    T r{};
    memcpy(&r, b.data(), sizeof r);
    return r;
}

// OK on a form: the steps, then the commit; the message of a refusal.
std::optional<wxString> Ok(RecordForm &form) {
    std::optional<FormError> error = form.Validate();
    if (!error) error = form.Commit();
    if (error) return error->Text();
    return std::nullopt;
}

tq246_bluetooth_t Tq246Record() {
    tq246_bluetooth_t b{};
    b.on = 1;
    b.after_power_off = 0;
    b.unused_2[0] = 0xA5;
    b.pin = 1234;
    memcpy(b.address, "0011AABBCCDD", 12);
    b.printer_pin = 4660;
    b.printer_pin_exists = 1;
    b.unused_25[2] = 0x5A;
    return b;
}

}  // namespace

TEST(MeterBluetoothForm, Tq246ShowsTheRecord) {
    Form form(k_tq246_bluetooth_table, BytesOf(Tq246Record()), true);
    EXPECT_EQ(1, form.Value(Form::k_module_on));
    EXPECT_EQ(0, form.Value(Form::k_active));
    EXPECT_EQ("1234", form.Text(Form::k_pin));
    EXPECT_EQ("4660", form.Text(Form::k_printer_pin));
    // Twelve characters without a NUL are shown whole.
    EXPECT_EQ("0011AABBCCDD", form.Text(Form::k_address));
    for (int id : {Form::k_module_on, Form::k_module_off, Form::k_active, Form::k_inactive, Form::k_pin,
                   Form::k_printer_pin})
        EXPECT_TRUE(form.Editable(id)) << id;
    EXPECT_FALSE(form.Editable(Form::k_address));
}

// Entries of the TQ-246 dialog over USB with the printer PIN in use: what
// OK stores, or the message that keeps the dialog open (first failure in
// the order PIN, printer PIN, switch, state after power-off).
TEST(MeterBluetoothForm, Tq246EntriesGiveTheRecordOrTheMessage) {
    const struct {
        const char *pin, *printer;
        long on, active;
        const char *message;  // nullptr: accepted
        uint16_t pin_out, printer_out;
    } cases[] = {
        {"0001", "0", 0, 1, nullptr, 1, 0},
        {" 9999 ", "9999", 1, 0, nullptr, 9999, 9999},
        {"0", "1", 1, 1, k_pin_message, 0, 0},
        {"10000", "1", 1, 1, k_pin_message, 0, 0},
        {"", "1", 1, 1, k_pin_message, 0, 0},
        {"12ab", "1", 1, 1, k_pin_message, 0, 0},
        {"-5", "1", 1, 1, k_pin_message, 0, 0},
        {"1", "10000", 1, 1, k_printer_message, 0, 0},
        {"1", "-1", 1, 1, k_printer_message, 0, 0},
        {"1", "", 1, 1, k_printer_message, 0, 0},
        {"0", "10000", -1, -1, k_pin_message, 0, 0},
        {"1", "1", -1, -1, k_module_message, 0, 0},
        {"1", "1", 1, -1, k_active_message, 0, 0},
    };
    for (const auto &c : cases) {
        const tq246_bluetooth_t in = Tq246Record();
        Form form(k_tq246_bluetooth_table, BytesOf(in), true);
        form.SetText(Form::k_pin, c.pin);
        form.SetText(Form::k_printer_pin, c.printer);
        form.SetValue(Form::k_module_on, c.on);
        form.SetValue(Form::k_active, c.active);
        const std::optional<wxString> refused = Ok(form);
        if (c.message != nullptr) {
            EXPECT_EQ(wxString::FromUTF8(c.message), refused.value_or("<accepted>")) << c.pin << " " << c.printer;
            // A refusal stores nothing.
            EXPECT_EQ(BytesOf(in), form.Record()) << c.pin;
            continue;
        }
        ASSERT_FALSE(refused) << *refused;
        const auto out = RecordOf<tq246_bluetooth_t>(form.Record());
        EXPECT_EQ(c.pin_out, out.pin) << c.pin;
        EXPECT_EQ(c.printer_out, out.printer_pin) << c.printer;
        EXPECT_EQ(c.on, out.on);
        EXPECT_EQ(c.active, out.after_power_off);
        // Address and reserved bytes go back as they came.
        EXPECT_EQ(0, memcmp(in.address, out.address, sizeof in.address));
        EXPECT_EQ(0xA5, out.unused_2[0]);
        EXPECT_EQ(0x5A, out.unused_25[2]);
        EXPECT_EQ(1, out.printer_pin_exists);
    }
}

// Without a printer PIN the field is empty, takes no input, is not checked
// and keeps its value.
TEST(MeterBluetoothForm, Tq246WithoutPrinterPinKeepsIt) {
    tq246_bluetooth_t in = Tq246Record();
    in.printer_pin_exists = 0;
    in.printer_pin = 54321;
    Form form(k_tq246_bluetooth_table, BytesOf(in), true);
    EXPECT_TRUE(form.Text(Form::k_printer_pin).empty());
    EXPECT_FALSE(form.Editable(Form::k_printer_pin));
    form.SetText(Form::k_pin, "42");
    ASSERT_FALSE(Ok(form));
    const auto out = RecordOf<tq246_bluetooth_t>(form.Record());
    EXPECT_EQ(42, out.pin);
    EXPECT_EQ(54321, out.printer_pin);
}

// Other than over USB only the state after power-off is edited: the
// switch and the PINs are shown, take no input and go back unchanged,
// even a PIN the dialog would not take.
TEST(MeterBluetoothForm, OtherThanUsbOnlyTheStateAfterPowerOffChanges) {
    tq246_bluetooth_t in = Tq246Record();
    in.pin = 0;
    in.printer_pin = 12000;
    Form form(k_tq246_bluetooth_table, BytesOf(in), false);
    EXPECT_EQ("0", form.Text(Form::k_pin));
    EXPECT_EQ("12000", form.Text(Form::k_printer_pin));
    for (int id : {Form::k_module_on, Form::k_module_off, Form::k_pin, Form::k_printer_pin})
        EXPECT_FALSE(form.Editable(id)) << id;
    EXPECT_TRUE(form.Editable(Form::k_active));
    form.SetValue(Form::k_active, 1);
    ASSERT_FALSE(Ok(form));
    tq246_bluetooth_t expected = in;
    expected.after_power_off = 1;
    EXPECT_EQ(BytesOf(expected), form.Record());
}

TEST(MeterBluetoothForm, Tq251v2AlwaysHasThePrinterPin) {
    tq251v2_bluetooth_t in{};
    in.pin = 7;
    in.printer_pin = 0;
    memcpy(in.address, "ABCDEF", 6);
    Form form(k_tq251v2_bluetooth_table, BytesOf(in), true);
    EXPECT_EQ("0", form.Text(Form::k_printer_pin));
    EXPECT_EQ("ABCDEF", form.Text(Form::k_address));
    EXPECT_EQ(0, form.Value(Form::k_module_on));
    EXPECT_TRUE(form.Editable(Form::k_printer_pin));
    form.SetText(Form::k_printer_pin, "10000");
    EXPECT_EQ(wxString::FromUTF8(k_printer_message), Ok(form).value_or(""));
    form.SetText(Form::k_printer_pin, "9999");
    form.SetValue(Form::k_module_on, 1);
    ASSERT_FALSE(Ok(form));
    const auto out = RecordOf<tq251v2_bluetooth_t>(form.Record());
    EXPECT_EQ(7u, out.pin);
    EXPECT_EQ(9999u, out.printer_pin);
    EXPECT_EQ(1, out.on);
    EXPECT_EQ(24u, form.Record().size());
}

// A switch byte other than 0 reads as on and goes back as 1.
TEST(MeterBluetoothForm, AnyNonZeroSwitchReadsAsOn) {
    tq251v2_bluetooth_t in{};
    in.on = 7;
    in.after_power_off = 3;
    in.pin = 1;
    Form form(k_tq251v2_bluetooth_table, BytesOf(in), true);
    EXPECT_EQ(1, form.Value(Form::k_module_on));
    EXPECT_EQ(1, form.Value(Form::k_active));
    ASSERT_FALSE(Ok(form));
    EXPECT_EQ(1, form.Record()[0]);
    EXPECT_EQ(1, form.Record()[1]);
}

// The places' controls, screen by screen.
TEST(MeterDisplayForm, ControlNumbers) {
    const struct {
        int screen, place, id;
    } cases[] = {{0, 0, 2711}, {0, 1, 2712}, {0, 2, 2713}, {1, 0, 2714}, {1, 1, 2741}, {1, 2, 2750},
                 {9, 0, 2738}, {9, 1, 2749}, {9, 2, 2758}, {4, 1, 2744}};
    for (const auto &c : cases) EXPECT_EQ(c.id, MeterDisplayForm::ControlOf(c.screen, c.place)) << c.screen;
}

TEST(MeterDisplayForm, ZerosShowBrakAndComeBack) {
    MeterDisplayForm form(k_tq246_display_table, std::vector<uint8_t>(30, 0));
    for (int s = 0; s < 10; ++s)
        for (int m = 0; m < 3; ++m) EXPECT_EQ(0, form.Value(MeterDisplayForm::ControlOf(s, m)));
    ASSERT_FALSE(Ok(form));
    EXPECT_EQ(std::vector<uint8_t>(30, 0), form.Record());
}

// A code the model's list lacks shows no choice and is refused, not sent
// as another quantity; a choice made stores its code at its place.
TEST(MeterDisplayForm, CodesOutsideTheListAreRefused) {
    const struct {
        const MeterDisplayTable &table;
        uint8_t last_code;
    } models[] = {{k_tq246_display_table, 14}, {k_tq251v2_display_table, 11}};
    for (const auto &model : models) {
        std::vector<uint8_t> record(30, 0);
        record[3 * 4 + 1] = model.last_code;
        record[3 * 6 + 2] = static_cast<uint8_t>(model.last_code + 1);
        MeterDisplayForm form(model.table, record);
        EXPECT_EQ(model.last_code, form.Value(MeterDisplayForm::ControlOf(4, 1)));
        EXPECT_EQ(-1, form.Value(MeterDisplayForm::ControlOf(6, 2)));
        EXPECT_EQ(wxString::FromUTF8("Należy wybrać pomiar z listy: Ekran 7, Pomiar 3"), Ok(form).value_or(""));
        EXPECT_EQ(record, form.Record());
        form.SetValue(MeterDisplayForm::ControlOf(6, 2), 3);
        form.SetValue(MeterDisplayForm::ControlOf(9, 0), 1);
        ASSERT_FALSE(Ok(form));
        record[3 * 6 + 2] = 3;
        record[3 * 9] = 1;
        EXPECT_EQ(record, form.Record());
    }
    EXPECT_EQ(15u, k_tq246_display_table.codes.size());
    EXPECT_STREQ("T2 - T3", k_tq246_display_table.codes[14]);
    EXPECT_STREQ("Temperatura odczuwalna", k_tq251v2_display_table.codes[11]);
}

namespace {

// A block of service data: text, the byte files do not keep, serial.
std::vector<uint8_t> ServiceBlock(const std::string &text, uint8_t reserved, uint16_t serial) {
    std::vector<uint8_t> block(124, 0);
    memcpy(block.data(), text.data(), std::min<size_t>(text.size(), 121));
    block[121] = reserved;
    block[122] = static_cast<uint8_t>(serial);
    block[123] = static_cast<uint8_t>(serial >> 8);
    return block;
}

const wxString k_access = wxString::FromUTF8("Wystąpił błąd przy próbie dostępu do pliku");
const wxString k_size = wxString::FromUTF8("Wystąpił błąd przy odczycie pliku - nieprawidłowa wielkość pliku");
const wxString k_wrong = wxString::FromUTF8("Nieprawidłowy plik - błędne dane");

}  // namespace

TEST(MeterServiceBluetooth, ShowsTheBlock) {
    MeterServiceBluetooth model(TqcKind::Tq246Bluetooth, ServiceBlock("AT+NAME=QELTRO", 9, 4321));
    EXPECT_EQ("AT+NAME=QELTRO", model.DataText());
    EXPECT_EQ("4321", model.SerialText());
    EXPECT_EQ(wxString::FromUTF8("Dane pochodzą z panelu"), model.SourceText());
    // Text without a NUL: all of its 121 characters.
    MeterServiceBluetooth full(TqcKind::Tq251v2Bluetooth, ServiceBlock(std::string(121, 'x'), 0, 65535));
    EXPECT_EQ(121u, full.DataText().length());
    EXPECT_EQ("65535", full.SerialText());
}

// Saving and loading gives text and serial number back byte for byte; the
// byte the file does not keep stays what the dialog held.
TEST(MeterServiceBluetooth, SavedAndLoadedBack) {
    TempFolder folder;
    const struct {
        TqcKind kind;
        const char *tag;
        size_t size;
    } models[] = {{TqcKind::Tq246Bluetooth, "tq246b", 131}, {TqcKind::Tq251v2Bluetooth, "tq251v2b", 133}};
    for (const auto &m : models) {
        const std::string path = folder / (std::string(m.tag) + ".tqc");
        std::string text(121, 0);
        for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 + 1);
        const std::vector<uint8_t> block = ServiceBlock(text, 0x77, 0xBEEF);
        MeterServiceBluetooth source(m.kind, block);
        ASSERT_EQ(wxString(), source.Save(path));
        const std::string file = folder.Read(std::string(m.tag) + ".tqc");
        ASSERT_EQ(m.size, file.size());
        const size_t tag = strlen(m.tag);
        EXPECT_EQ(m.tag, file.substr(0, tag));
        EXPECT_EQ(text, file.substr(tag, 121));
        EXPECT_EQ("\xEF\xBE", file.substr(tag + 121, 2));

        MeterServiceBluetooth loaded(m.kind, ServiceBlock("old", 0x11, 1));
        ASSERT_EQ(wxString(), loaded.Load(path));
        std::vector<uint8_t> expected = block;
        expected[121] = 0x11;
        EXPECT_EQ(expected, loaded.Block());
        EXPECT_TRUE(loaded.FromFile());
        EXPECT_EQ(wxString::FromUTF8("Dane pochodzą z pliku"), loaded.SourceText());
    }
}

// Files refused with their message, each leaving the block and the source
// shown unchanged.
TEST(MeterServiceBluetooth, RefusedFilesChangeNothing) {
    TempFolder folder;
    const std::string good = folder / "good.tqc";
    ASSERT_EQ(wxString(), MeterServiceBluetooth(TqcKind::Tq246Bluetooth, ServiceBlock("abc", 0, 7)).Save(good));
    const std::string other = folder / "other.tqc";
    ASSERT_EQ(wxString(), MeterServiceBluetooth(TqcKind::Tq251v2Bluetooth, ServiceBlock("abc", 0, 7)).Save(other));
    const std::string bytes = folder.Read("good.tqc");
    std::string changed = bytes;
    changed[10] ^= 1;
    std::string retagged = bytes;
    retagged[5] = 'x';
    folder.Write("short.tqc", bytes.substr(0, 130));
    folder.Write("changed.tqc", changed);
    folder.Write("retagged.tqc", retagged);
    // The shared codec takes only files of exactly the kind's size.
    folder.Write("long.tqc", bytes + std::string(9, '\0'));
    const struct {
        TqcKind kind;
        std::string path;
        wxString message;
    } cases[] = {
        {TqcKind::Tq246Bluetooth, folder / "missing.tqc", k_access},
        {TqcKind::Tq246Bluetooth, folder / "short.tqc", k_size},
        {TqcKind::Tq246Bluetooth, folder / "long.tqc", k_size},
        {TqcKind::Tq246Bluetooth, folder / "retagged.tqc", k_wrong},
        {TqcKind::Tq246Bluetooth, folder / "changed.tqc", k_wrong},
        {TqcKind::Tq246Bluetooth, other, k_size},
        {TqcKind::Tq251v2Bluetooth, good, k_size},
    };
    for (const auto &c : cases) {
        const std::vector<uint8_t> block = ServiceBlock("meter", 3, 99);
        MeterServiceBluetooth model(c.kind, block);
        EXPECT_EQ(c.message, model.Load(c.path)) << c.path;
        EXPECT_EQ(block, model.Block());
        EXPECT_FALSE(model.FromFile());
    }
}

// A file of the other model of the same size is refused by its tag.
TEST(MeterServiceBluetooth, AnotherModelsTagIsWrongData) {
    TempFolder folder;
    const std::string path = folder / "b.tqc";
    ASSERT_EQ(wxString(), MeterServiceBluetooth(TqcKind::Tq246Bluetooth, ServiceBlock("abc", 0, 7)).Save(path));
    std::string bytes = folder.Read("b.tqc");
    // "tq246b" + 121 + 2 + 2 = 131; "tq251v2b" needs 133: pad the text.
    bytes.insert(6, 2, '\0');
    folder.Write("b.tqc", bytes);
    MeterServiceBluetooth model(TqcKind::Tq251v2Bluetooth, ServiceBlock("x", 0, 1));
    EXPECT_EQ(k_wrong, model.Load(path));
}

// A save that cannot complete leaves no file behind.
TEST(MeterServiceBluetooth, AFailedSaveLeavesNoFile) {
    TempFolder folder;
    MeterServiceBluetooth model(TqcKind::Tq246Bluetooth, ServiceBlock("abc", 0, 7));
    EXPECT_EQ(wxString::FromUTF8("Wystąpił błąd przy próbie zapisu danych do pliku"),
              model.Save(folder / "no such folder/b.tqc"));
    EXPECT_EQ(wxString::FromUTF8("Wystąpił błąd przy próbie zapisu danych do pliku"), model.Save(folder.path()));
    // Nothing left in the folder, not even a temporary file.
    DIR *dir = opendir(folder.path().c_str());
    ASSERT_NE(nullptr, dir);
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    closedir(dir);
    EXPECT_TRUE(names.empty()) << names.front();
}
