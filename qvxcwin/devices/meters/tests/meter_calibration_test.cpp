// The meters' calibration blocks without a window: each kind's texts from
// bytes written here, the block checksum, and the dialog's states across
// the device's requests and the files, with a scripted device and prompt.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/cfg_tree.h"
#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/devices/meters/MeterCalibration.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

// Checks calibration blocks at three levels: the text of a single field, the block checksum, and
// the form's state as blocks pass between device, file and form. Tests build zeroed blocks with
// chosen bytes, seal them where a valid checksum is wanted, and hand them to the text function, to
// a file image or to the read queue of a scripted link. The CRC is computed here separately, so
// that a mistake in the program's own does not confirm itself. File names have to be queued in the
// prompt before a load or save asks for one; an unanswered prompt counts as cancelled.
wxString U(const char *text) { return wxString::FromUTF8(text); }

// CRC-16/MODBUS bit by bit, apart from the program's CRC state.
uint16_t Modbus(const std::vector<uint8_t> &bytes) {
    // The register starts at 0xFFFF, so empty input gives 0xFFFF.
    uint16_t crc = 0xFFFF;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        // Bits leave at the low end; when the one shifted out is 1, the reflected polynomial
        // 0xA001 is applied.
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

// The block's checksum over its bytes from the last down to byte 2.
std::vector<uint8_t> Sealed(std::vector<uint8_t> block) {
    // Ending two short of rend() leaves out bytes 0 and 1, which hold the checksum itself. For 64
    // bytes the CRC runs over bytes 63 down to 2. The block needs at least two bytes.
    const std::vector<uint8_t> reversed(block.rbegin(), block.rend() - 2);
    const uint16_t crc = Modbus(reversed);
    // High byte first: a CRC of 0x1234 is stored as 0x12, 0x34.
    block[0] = static_cast<uint8_t>(crc >> 8);
    block[1] = static_cast<uint8_t>(crc);
    return block;
}

// Gives a zeroed block with runs of bytes put at offsets: {2, {0x04, 0xD2}} sets byte 2 to 0x04
// and byte 3 to 0xD2. Each run must end inside the block, and where runs overlap the later one
// wins.
std::vector<uint8_t> Block(size_t size, std::initializer_list<std::pair<size_t, std::vector<uint8_t>>> bytes) {
    std::vector<uint8_t> block(size, 0);
    for (const auto &[at, values] : bytes)
        std::copy(values.begin(), values.end(), block.begin() + static_cast<long>(at));
    return block;
}

// Looks a field up by its control number. The result points into the table itself; null means that
// the table has no such field.
const CalibrationField *FieldOf(const CalibrationTable &table, int id) {
    for (const CalibrationField &f : table.fields)
        if (f.field == id) return &f;
    return nullptr;
}

// One row of a text test: the block, the control number and the text expected there. The revision
// comes last and defaults to 0, so only rows that depend on it have to give one.
struct TextCase {
    const char *what;
    const CalibrationTable &table;
    std::vector<uint8_t> block;
    int field;
    const char *text;
    uint16_t revision = 0;
};

// A control number missing from the table ends the whole list, since ASSERT returns from this
// helper, while a wrong text is reported and the next row still runs.
void ExpectTexts(const std::vector<TextCase> &cases) {
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.what);
        const CalibrationField *f = FieldOf(c.table, c.field);
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(U(c.text), CalibrationText(c.table, *f, {c.block, c.revision}));
    }
}

// The device as a script: every request recorded; each read answers the
// next block of the queue.
class ScriptedLink : public CalibrationLink {
public:
    // Each request is recorded before its result is given, so the call list shows failed requests
    // too and tests can compare the exact order.
    bool CheckCommunication() override {
        calls.push_back("check");
        return communicating;
    }
    bool SetChecksum() override {
        calls.push_back("checksum");
        return checksum_ok;
    }
    bool Read(std::vector<uint8_t> &block) override {
        calls.push_back("read");
        // An empty queue is a failed read that leaves the caller's block alone; a test makes the
        // read-back fail by queuing nothing.
        if (reads.empty()) return false;
        block = reads.front();
        reads.pop_front();
        return true;
    }
    bool Write(const std::vector<uint8_t> &block) override {
        calls.push_back("write");
        // The block is kept even when the write is then refused.
        written = block;
        return write_ok;
    }
    // Not recorded in calls, so the expected lists hold only check, checksum, read and write.
    std::optional<uint16_t> Revision() override { return revision; }

    // By default the link agrees to everything except a read, which needs a queued block. Tests
    // switch off one answer at a time.
    bool communicating = true, checksum_ok = true, write_ok = true;
    std::deque<std::vector<uint8_t>> reads;
    std::vector<std::string> calls;
    std::vector<uint8_t> written;
    std::optional<uint16_t> revision;
};

// The program's options in a folder of the test's own.
class CalibrationFiles : public ::testing::Test {
protected:
    // The fixture's members are built before SetUp runs, so the folder exists by the time the
    // options are loaded from it.
    void SetUp() override { GetClientConfig().Load(folder.path()); }
    const char *LastFolder() { return cfg_get(GetClientConfig().tree(), "options", "last_dir"); }
    void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
        // The stream is a temporary: it is closed at the end of the statement, so the file is
        // complete before a form loads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    // The file as the file table lays it out: tag, block, CRC high byte first.
    std::vector<uint8_t> FileImage(const char *tag, const std::vector<uint8_t> &block) {
        // strlen leaves out the NUL, so the block follows the last letter of the tag directly.
        std::vector<uint8_t> image(tag, tag + strlen(tag));
        image.insert(image.end(), block.begin(), block.end());
        // The file's CRC covers tag and block, and is separate from the checksum inside the block.
        // A file can therefore be sound and still carry a block with a wrong checksum.
        const uint16_t crc = Modbus(image);
        image.push_back(static_cast<uint8_t>(crc >> 8));
        image.push_back(static_cast<uint8_t>(crc));
        return image;
    }
    // The form's state as the user sees it: checksum and origin texts,
    // set checksum, save, write.
    struct State {
        wxString checksum, origin;
        bool set_checksum, save, write;
        // The defaulted comparison lets one EXPECT_EQ check all five parts, so a test also notices
        // a button that changed when it should not have.
        bool operator==(const State &) const = default;
    };
    static State StateOf(const MeterCalibrationForm &form) {
        return {form.Text(MeterCalibrationForm::k_checksum), form.Text(MeterCalibrationForm::k_origin),
                form.CanSetChecksum(), form.CanSave(), form.CanWrite()};
    }

    TempFolder folder;
    TestFormatOptions options{','};
    ScriptedPrompt prompt;
    const wxString k_valid = U("Suma kontrolna jest prawidłowa");
    const wxString k_invalid = U("Błąd sumy kontrolnej");
    const wxString k_panel = U("Dane pochodzą z pamięci kalibracji panelu");
    const wxString k_file = U("Dane pochodzą z pliku");
};

}  // namespace

TEST(CalibrationChecksum, RunsFromTheLastByteDownToByteTwo) {
    std::vector<uint8_t> block(64);
    // Multiplying by the odd number 7 gives 64 different byte values, so a checksum run in the
    // wrong direction or from the wrong start meets different data.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> sealed = Sealed(block);
    EXPECT_TRUE(CalibrationValid(sealed));
    EXPECT_EQ(sealed[0] << 8 | sealed[1], CalibrationChecksum(sealed));
    // Every byte it covers counts, also those no field shows.
    for (size_t i : {2u, 8u, 33u, 63u}) {
        std::vector<uint8_t> changed = sealed;
        // One flipped bit is enough, as a CRC detects every single-bit error. The positions
        // include both ends of the covered range, 2 and 63.
        changed[i] ^= 0x10;
        EXPECT_FALSE(CalibrationValid(changed)) << i;
    }
    std::vector<uint8_t> swapped = sealed;
    // The swap tests the byte order only while the two checksum bytes differ, so another fill
    // pattern has to keep that true.
    std::swap(swapped[0], swapped[1]);
    EXPECT_FALSE(CalibrationValid(swapped));
}

// Numbers are big-endian: 0x04 0xD2 reads as 1234. Years are 2000 plus one byte, up to 2255. The
// same bytes 0xFF 0xFE give -2 as the signed DeltaTime and 65534 as the unsigned VbatRatio.
TEST(CalibrationTexts, Tq231Blocks) {
    // Byte 62 holds the version letter, which decides what some fields show. KPT1_A has a text on
    // A but not on C or E, and a_R2 on E but not on A or C, although the block holds 1.5 there;
    // a_R1 is filled even on C.
    const auto &panel = k_tq231_panel_calibration;
    // In the probe's block the version is a number at byte 46: 2 and 4 read as model names, 7 is
    // shown as it stands, and KPT2 is then empty.
    const auto &probe = k_tq231_probe_calibration;
    // 1.5 as a big-endian float.
    const std::vector<uint8_t> one_and_half{0x3F, 0xC0, 0x00, 0x00};
    // The pattern 7F FF FF FF is not a number as a float, and the field shows "0.000" for it, the
    // same as for four zero bytes.
    ExpectTexts({
        {"serial", panel, Block(64, {{2, {0x04, 0xD2}}}), 2303, "1234"},
        {"year 0", panel, Block(64, {{4, {0}}}), 2422, "2000"},
        {"year 255", panel, Block(64, {{4, {255}}}), 2422, "2255"},
        {"month", panel, Block(64, {{5, {12}}}), 2423, "12"},
        {"flags", panel, Block(64, {{6, {0x0A, 0xBC}}}), 2316, "0x0ABC"},
        {"a_R1 always", panel, Block(64, {{46, one_and_half}, {62, {'C'}}}), 2311, "1.500"},
        {"b_R1 zero", panel, Block(64, {{62, {'C'}}}), 2312, "0.000"},
        {"b_R1 7F FF FF FF is zero", panel, Block(64, {{42, {0x7F, 0xFF, 0xFF, 0xFF}}}), 2312, "0.000"},
        {"negative float", panel, Block(64, {{42, {0xC0, 0x20, 0x00, 0x00}}}), 2312, "-2.500"},
        {"KPT1_A on C", panel, Block(64, {{54, one_and_half}, {62, {'C'}}}), 2309, ""},
        {"a_R2 on C", panel, Block(64, {{38, one_and_half}, {62, {'C'}}}), 2314, ""},
        {"KPT1_A on A", panel, Block(64, {{54, one_and_half}, {62, {'A'}}}), 2309, "1.500"},
        {"OPT1_A on A", panel, Block(64, {{50, one_and_half}, {62, {'A'}}}), 2310, "1.500"},
        {"a_R2 on A", panel, Block(64, {{38, one_and_half}, {62, {'A'}}}), 2314, ""},
        {"a_R2 on E", panel, Block(64, {{38, one_and_half}, {62, {'E'}}}), 2314, "1.500"},
        {"b_R2 on E", panel, Block(64, {{34, one_and_half}, {62, {'E'}}}), 2315, "1.500"},
        {"KPT1_A on E", panel, Block(64, {{54, one_and_half}, {62, {'E'}}}), 2309, ""},
        {"DeltaTime", panel, Block(64, {{58, {0xFF, 0xFE}}}), 2308, "-2"},
        {"VbatRatio", panel, Block(64, {{60, {0xFF, 0xFE}}}), 2307, "65534"},
        {"version letter", panel, Block(64, {{62, {'E'}}}), 2306, "E"},
        // The device's bytes are code page 1250; a byte it leaves
        // undefined is shown as such, and 0 shows nothing.
        {"version letter beyond ASCII", panel, Block(64, {{62, {0xA3}}}), 2306, "Ł"},
        {"version byte code page 1250 leaves undefined", panel, Block(64, {{62, {0x81}}}), 2306, "\uFFFD"},
        {"no version letter", panel, Block(64, {{62, {0}}}), 2306, ""},
        {"cleared", panel, Block(64, {{63, {0x55}}}), 2425, "0x55 - dane kalibracyjne są wyzerowane"},
        {"not cleared", panel, Block(64, {{63, {0xFF}}}), 2425, "0xFF - dane kalibracyjne nie są wyzerowane"},
        {"probe constant", probe, Block(48, {{20, {0x01, 0x00}}}), 2437, "256"},
        {"probe panel serial", probe, Block(48, {{24, {0x00, 0x07}}}), 2436, "7"},
        {"probe TQ-233", probe, Block(48, {{46, {2}}}), 2306, "TQ-233"},
        {"probe TQ-235", probe, Block(48, {{46, {4}}}), 2306, "TQ-235"},
        {"probe 7", probe, Block(48, {{46, {7}}}), 2306, "7"},
        {"KPT2 on 7", probe, Block(48, {{30, one_and_half}, {46, {7}}}), 2434, ""},
        {"OPT2 on 3", probe, Block(48, {{26, one_and_half}, {46, {3}}}), 2435, "1.500"},
        {"KPT1", probe, Block(48, {{38, one_and_half}, {46, {1}}}), 2432, "1.500"},
        {"probe serial", probe, Block(48, {{44, {0xFF, 0xFF}}}), 2303, "65535"},
        {"probe header", probe, Block(48, {{47, {0x55}}}), 2425, "0x55"},
    });
}

TEST(CalibrationTexts, Tq241Block) {
    // The fields open up with the letter at byte 62: A hides TCA, A76, KPT2 and b_R2, H shows TCA
    // and A76 but still not KPT2, and P shows KPT2 and a_R2 as well. KPT1 appears even on A.
    const auto &t = k_tq241_panel_calibration;
    const std::vector<uint8_t> two{0x40, 0x00, 0x00, 0x00};
    // Hex texts have a least width: A76 is four bytes long, yet 0x0000000A is shown with four
    // digits as 0x000A, and 0x00012345 grows to 0x12345. Of the headers tried here, 0xBB and 0x55
    // count as cleared and 0xDD does not.
    ExpectTexts({
        {"CHYKA on A", t, Block(64, {{15, {0x0F}}, {62, {'A'}}}), 2319, "0x0F"},
        {"TCA on A", t, Block(64, {{16, {0x12, 0x34}}, {62, {'A'}}}), 2318, ""},
        {"A76 on A", t, Block(64, {{22, {0, 1, 0x23, 0x45}}, {62, {'A'}}}), 2313, ""},
        {"KPT2 on A", t, Block(64, {{46, two}, {62, {'A'}}}), 2434, ""},
        {"b_R2 on A", t, Block(64, {{26, two}, {62, {'A'}}}), 2315, ""},
        {"TCA on H", t, Block(64, {{16, {0x12, 0x34}}, {62, {'H'}}}), 2318, "0x1234"},
        {"A76 wide", t, Block(64, {{22, {0, 1, 0x23, 0x45}}, {62, {'H'}}}), 2313, "0x12345"},
        {"A76 narrow", t, Block(64, {{22, {0, 0, 0, 0x0A}}, {62, {'P'}}}), 2313, "0x000A"},
        {"F76 on P", t, Block(64, {{18, {0xDE, 0xAD, 0xBE, 0xEF}}, {62, {'P'}}}), 2317, "0xDEADBEEF"},
        {"KPT2 on H", t, Block(64, {{46, two}, {62, {'H'}}}), 2434, ""},
        {"KPT2 on P", t, Block(64, {{46, two}, {62, {'P'}}}), 2434, "2.000"},
        {"a_R2 on P", t, Block(64, {{30, two}, {62, {'P'}}}), 2314, "2.000"},
        {"KPT1 always", t, Block(64, {{54, two}, {62, {'A'}}}), 2432, "2.000"},
        {"header BB", t, Block(64, {{63, {0xBB}}}), 2425, "0xBB - dane kalibracyjne są wyzerowane"},
        {"header 55", t, Block(64, {{63, {0x55}}}), 2425, "0x55 - dane kalibracyjne są wyzerowane"},
        {"header DD", t, Block(64, {{63, {0xDD}}}), 2425, "0xDD - dane kalibracyjne nie są wyzerowane"},
    });
}

TEST(CalibrationTexts, Tq246Blocks) {
    // Byte 62 holds bits, not a letter: 0x01 shows P, 0x08 shows B, and 0x0F shows THPB. The
    // pressure numbers are scaled integers: 0x2710 is 10000 and shows as 1.0000, 0x000F is 15 and
    // shows as 1.5.
    const auto &t = k_tq246_panel_calibration;
    const auto &probe = k_tq246_probe_t2_calibration;
    // The same six bytes from offset 26 are read in two ways. At revision 29 the first four are
    // the float 1.0 of b_R3. At revision 30 0x3F80 is Rb_NTC3 with 16256 Ohm and 0x0064 is RmMid3
    // with 100 Ohm, while b_R3 is empty.
    const std::vector<uint8_t> resistance_part{0x3F, 0x80, 0x00, 0x00, 0x00, 0x64};
    ExpectTexts({
        {"THP", t, Block(64, {{62, {0x07}}}), 2306, "THP"},
        {"THPB", t, Block(64, {{62, {0x0F}}}), 2306, "THPB"},
        {"B", t, Block(64, {{62, {0x08}}}), 2306, "B"},
        {"none", t, Block(64, {{62, {0x00}}}), 2306, ""},
        {"P only", t, Block(64, {{62, {0x01}}}), 2306, "P"},
        {"a_Press", t, Block(64, {{48, {0x27, 0x10}}}), 2540, "1.0000"},
        {"b_Press", t, Block(64, {{46, {0x00, 0x0F}}}), 2541, "1.5"},
        {"contrast", t, Block(64, {{18, {0x2A}}}), 2320, "0x2A"},
        {"F76 16 bits", t, Block(64, {{22, {0x00, 0x0A}}}), 2317, "0x000A"},
        {"year T", t, Block(64, {{42, {26}}}), 2424, "2026"},
        {"month P", t, Block(64, {{45, {3}}}), 2433, "3"},
        {"b_R3 at 29", t, Block(64, {{26, resistance_part}}), 2667, "1.000", 29},
        {"Rb_NTC3 at 29", t, Block(64, {{26, resistance_part}}), 2669, "", 29},
        {"Rb_NTC3 at 30", t, Block(64, {{26, resistance_part}}), 2669, "16256 Ohm", 30},
        {"RmMid3 at 30", t, Block(64, {{26, resistance_part}}), 2322, "100 Ohm", 30},
        {"RmLow2 at 30", t, Block(64, {{40, {0xFF, 0xFF}}}), 2323, "65535 Ohm", 30},
        {"b_R3 at 30", t, Block(64, {{26, resistance_part}}), 2667, "", 30},
        {"cleared", t, Block(64, {{63, {0x03}}}), 2425, "0x03 - dane kalibracyjne są wyzerowane"},
        {"not cleared", t, Block(64, {{63, {0x55}}}), 2425, "0x55 - dane kalibracyjne nie są wyzerowane"},
        {"probe CHYKA", probe, Block(48, {{3, {200}}}), 2544, "200"},
        {"probe SN", probe, Block(48, {{32, {0x01, 0x02}}}), 2670, "258"},
        {"probe a_NTC", probe, Block(48, {{38, {0x3F, 0xC0, 0, 0}}}), 2668, "1.500"},
        {"probe version", probe, Block(48, {{46, {9}}}), 2306, "9"},
        {"probe header", probe, Block(48, {{47, {0x03}}}), 2425, "0x03"},
    });
}

TEST(CalibrationTexts, Tq251BlocksWithTheClientsSeparator) {
    // The decimal comma reaches only some fields: b_Twe is -10 tenths and shows "-1,0 C", while
    // a_Twe and a_V_PT100 keep a point.
    TestFormatOptions options(',');
    const auto &t = k_tq251_panel_calibration;
    // The probe's version at byte 62 also governs the flow date: with 1 its year and month stay
    // empty, with 4 the year byte 20 shows as 2020.
    const auto &probe = k_tq251_probe_calibration;
    const std::vector<TextCase> comma = {
        {"b_Twe -1,0", t, Block(64, {{54, {0xFF, 0xF6}}}), 2539, "-1,0 C"},
        {"b_Twe 0,5", t, Block(64, {{54, {0x00, 0x05}}}), 2539, "0,5 C"},
        {"b_Press", t, Block(64, {{50, {0x27, 0x94}}}), 2541, "1013,2 hPa"},
        {"a_Twe point", t, Block(64, {{56, {0x27, 0x10}}}), 2538, "1.0000"},
        {"a_V_PT100", t, Block(64, {{24, {0x00, 0x05}}}), 2304, "0.0005"},
        {"contrast", t, Block(64, {{8, {200}}}), 2305, "200"},
        {"letter", t, Block(64, {{62, {'B'}}}), 2306, "B"},
        {"cleared", t, Block(64, {{63, {0xDD}}}), 2425, "0xDD - dane kalibracyjne są wyzerowane"},
        {"not cleared", t, Block(64, {{63, {0x55}}}), 2425, "0x55 - dane kalibracyjne nie są wyzerowane"},
        {"TempCalFlow", probe, Block(64, {{28, {0xFF, 0x9C}}}), 2322, "-1,00"},
        {"PRESSURE_CAL", probe, Block(64, {{26, {0xFF, 0xFB}}}), 2545, "-0,5"},
        {"Vm1", probe, Block(64, {{16, {0x01, 0xF4}}}), 2546, "5,00"},
        {"Vw4", probe, Block(64, {{2, {0x00, 0x07}}}), 2553, "0,07"},
        {"TQ-252", probe, Block(64, {{62, {1}}}), 2306, "TQ-252"},
        {"flow year on 1", probe, Block(64, {{58, {20}}, {62, {1}}}), 2541, ""},
        {"flow month on 1", probe, Block(64, {{59, {6}}, {62, {1}}}), 2540, ""},
        {"flow year on 4", probe, Block(64, {{58, {20}}, {62, {4}}}), 2541, "2020"},
        {"TCA hex", probe, Block(64, {{42, {0x00, 0xFF}}}), 2318, "0x00FF"},
        {"probe header", probe, Block(64, {{63, {0xDD}}}), 2425, "0xDD"},
    };
    ExpectTexts(comma);
    // Set while the first options object is still alive, so this newer one has to take over. The
    // list repeats two fields that must change to a point and a_Twe, which must stay as it was.
    TestFormatOptions point('.');
    ExpectTexts({{"b_Twe -1.0", t, Block(64, {{54, {0xFF, 0xF6}}}), 2539, "-1.0 C"},
                 {"a_Twe point", t, Block(64, {{56, {0x27, 0x10}}}), 2538, "1.0000"},
                 {"Vm1", probe, Block(64, {{16, {0x01, 0xF4}}}), 2546, "5.00"}});
}

TEST(CalibrationTexts, Tq251v2Blocks) {
    // With a comma set, the panel's b_Press still shows "1013.2", while the probe's TempCalFlow
    // and PressureCalFlow follow the setting with "-2,00" and "1,5".
    TestFormatOptions comma(',');
    // Here b_Twe is unsigned and has no unit: the bytes 0xFF 0xF6 that give "-1,0 C" on the TQ-251
    // are 65526 tenths, "6552.6". The version shows B only when bit 0x08 is set, so 0x07 gives
    // nothing.
    const auto &t = k_tq251v2_panel_calibration;
    // The probe's block has 128 bytes, and its Vm and Vw pairs run downwards in steps of four: Vm1
    // is at 80 and Vm12 at 80 - 4 * 11 = 36. The values are thousandths, so 0x03E8 shows as 1.000.
    const auto &probe = k_tq251v2_probe_calibration;
    ExpectTexts({
        {"B of 08", t, Block(64, {{62, {0x08}}}), 2306, "B"},
        {"B of 0F", t, Block(64, {{62, {0x0F}}}), 2306, "B"},
        {"none of 07", t, Block(64, {{62, {0x07}}}), 2306, ""},
        {"b_Twe unsigned", t, Block(64, {{54, {0xFF, 0xF6}}}), 2539, "6552.6"},
        {"a_V_PT100", t, Block(64, {{20, {0x27, 0x10}}}), 2304, "1.0000"},
        {"b_Press", t, Block(64, {{50, {0x27, 0x94}}}), 2541, "1013.2"},
        {"RmColdLow", t, Block(64, {{42, {0x3F, 0xC0, 0, 0}}}), 2780, "1.500"},
        {"cleared", t, Block(64, {{63, {0x03}}}), 2425, "0x03 - dane kalibracyjne są wyzerowane"},
        {"not cleared", t, Block(64, {{63, {0xDD}}}), 2425, "0xDD - dane kalibracyjne nie są wyzerowane"},
        {"Vm1 at 80", probe, Block(128, {{80, {0x03, 0xE8}}}), 2546, "1.000"},
        {"Vw1 at 78", probe, Block(128, {{78, {0xFF, 0xFF}}}), 2547, "65.535"},
        {"Vm12 at 36", probe, Block(128, {{36, {0x00, 0x01}}}), 2568, "0.001"},
        {"Vw12 at 34", probe, Block(128, {{34, {0x00, 0x0A}}}), 2569, "0.010"},
        {"TempCalFlow", probe, Block(128, {{92, {0xFF, 0x38}}}), 2322, "-2,00"},
        {"PressureCalFlow", probe, Block(128, {{90, {0x00, 0x0F}}}), 2789, "1,5"},
        {"A76 decimal", probe, Block(128, {{110, {0x01, 0x00}}}), 2313, "256"},
        {"sub-version", probe, Block(128, {{82, {'K'}}}), 2307, "K"},
        {"speed year", probe, Block(128, {{122, {24}}}), 2788, "2024"},
        {"version", probe, Block(128, {{126, {2}}}), 2306, "2"},
        {"probe header", probe, Block(128, {{127, {0x03}}}), 2425, "0x03"},
    });
}

TEST(CalibrationTables, FieldsLieInTheirBlocksAndControlsAreNotShared) {
    for (const CalibrationTable *t :
         {&k_tq231_panel_calibration, &k_tq231_probe_calibration, &k_tq241_panel_calibration,
          &k_tq246_panel_calibration, &k_tq246_probe_t2_calibration, &k_tq251_panel_calibration,
          &k_tq251_probe_calibration, &k_tq251v2_panel_calibration, &k_tq251v2_probe_calibration}) {
        SCOPED_TRACE(t->caption);
        // The file layout and the table have to agree on the block size, or a saved block would
        // not fit the form that loads it.
        EXPECT_EQ(TqcLayoutOf(t->kind).data_size, t->size);
        // The set starts with the form's own controls, so a field that takes the number of a
        // button or status text is caught as well as two fields sharing one.
        std::set<int> ids{MeterCalibrationForm::k_checksum, MeterCalibrationForm::k_set_checksum,
                          MeterCalibrationForm::k_save, MeterCalibrationForm::k_load, MeterCalibrationForm::k_origin,
                          MeterCalibrationForm::k_write};
        for (const CalibrationField &f : t->fields) {
            EXPECT_LT(f.offset, t->size) << f.caption;
            // insert reports false in second when the number is already taken.
            EXPECT_TRUE(ids.insert(f.field).second) << f.caption;
            // A negative caption_id means that the caption has no control number to check.
            if (f.caption_id >= 0) {
                EXPECT_TRUE(ids.insert(f.caption_id).second) << f.caption;
            }
        }
        // Header and version are the last two bytes.
        ASSERT_NE(nullptr, FieldOf(*t, 2425));
        // For blocks of 48, 64 and 128 bytes the header is at 47, 63 and 127, with the version
        // just before it.
        EXPECT_EQ(t->size - 1, FieldOf(*t, 2425)->offset);
        EXPECT_EQ(t->size - 2, FieldOf(*t, 2306)->offset);
    }
}

TEST_F(CalibrationFiles, AWrongBlockFromTheDeviceIsMendedByTheDevice) {
    // Left unsealed: the checksum bytes are 0 and do not match the rest.
    const std::vector<uint8_t> wrong = Block(64, {{63, {0xFF}}});
    MeterCalibrationForm form(k_tq231_panel_calibration, wrong);
    // A wrong block from the device can only have its checksum set; it can be neither saved nor
    // written. The extra parentheses are needed because the macro would split the braces at their
    // commas.
    EXPECT_EQ((State{k_invalid, k_panel, true, false, false}), StateOf(form));

    ScriptedLink link;
    // The set-checksum request fails: nothing is read back.
    link.checksum_ok = false;
    EXPECT_FALSE(form.SetChecksum(link));
    EXPECT_EQ((std::vector<std::string>{"check", "checksum"}), link.calls);
    // The link is down: nothing is sent.
    link.calls.clear();
    link.communicating = false;
    EXPECT_FALSE(form.SetChecksum(link));
    EXPECT_EQ((std::vector<std::string>{"check"}), link.calls);
    // The read-back fails: the block stays.
    link.calls.clear();
    // Both answers are good again, but the queue is empty, so this time the read fails.
    link.communicating = link.checksum_ok = true;
    EXPECT_FALSE(form.SetChecksum(link));
    EXPECT_EQ((std::vector<std::string>{"check", "checksum", "read"}), link.calls);
    EXPECT_EQ(wrong, form.Block());

    // The same data with the right checksum, as the device would return it after setting it.
    const std::vector<uint8_t> mended = Sealed(wrong);
    link.reads.push_back(mended);
    ASSERT_TRUE(form.SetChecksum(link));
    EXPECT_EQ(mended, form.Block());
    // With a valid checksum, setting it is switched off and saving comes on. Writing stays off,
    // because the block came from the device.
    EXPECT_EQ((State{k_valid, k_panel, false, true, false}), StateOf(form));
    // The form itself raises no message for the three failed attempts; they show only in the
    // returned false.
    EXPECT_TRUE(prompt.Messages().empty());
}

TEST_F(CalibrationFiles, ABlockStillWrongAfterTheChecksumIsSetIsSaid) {
    for (const CalibrationTable *t : {&k_tq231_panel_calibration, &k_tq241_panel_calibration,
                                      &k_tq251_panel_calibration, &k_tq251v2_panel_calibration}) {
        std::vector<uint8_t> still = Sealed(std::vector<uint8_t>(t->size, 0));
        // Byte 2 is the last one the checksum covers, so a flip after sealing leaves a block that
        // is wrong by one bit.
        still[2] ^= 0x01;
        MeterCalibrationForm form(*t, still);
        ScriptedLink link;
        link.reads.push_back(still);
        // The prompt is shared by all rounds of the loop; clearing it makes the check below demand
        // exactly one message per table.
        prompt.Clear();
        // The device answered and the block was read back: the form shows it.
        EXPECT_TRUE(form.SetChecksum(link)) << t->caption;
        EXPECT_EQ((std::vector<std::string>{"check", "checksum", "read"}), link.calls);
        EXPECT_EQ((State{k_invalid, k_panel, true, false, false}), StateOf(form));
        EXPECT_EQ((std::vector<wxString>{
                      U("Urządzenie nadal zgłasza błąd sumy kontrolnej - suma kontrolna nie została ustawiona.")}),
                  prompt.Messages())
            << t->caption;
    }
}

TEST_F(CalibrationFiles, ALoadedBlockIsWrittenAndReadBack) {
    const std::vector<uint8_t> shown = Sealed(Block(48, {{46, {1}}}));
    MeterCalibrationForm form(k_tq231_probe_calibration, shown);
    const wxString probe_origin = U("Dane pochodzą z pamięci kalibracji sondy");
    EXPECT_EQ((State{k_valid, probe_origin, false, true, false}), StateOf(form));

    // The serial number at byte 44 is 0x1234 = 4660, which the text check below looks for. It
    // differs from the 0 of the block shown first.
    const std::vector<uint8_t> loaded = Sealed(Block(48, {{44, {0x12, 0x34}}, {46, {2}}}));
    WriteFile(folder / "probe.tqc", FileImage("tq23x", loaded));
    prompt.AnswerFile(wxString(folder / "probe.tqc"));
    ASSERT_TRUE(form.LoadFromFile());
    EXPECT_EQ(loaded, form.Block());
    EXPECT_EQ(U("4660"), form.Text(2303));
    // A valid block from a file can be both saved and written.
    EXPECT_EQ((State{k_valid, k_file, false, true, true}), StateOf(form));
    ASSERT_FALSE(prompt.shown().empty());
    EXPECT_EQ(U("Pliki TQC (*.tqc)|*.tqc||"), prompt.shown().back().file.filter);
    EXPECT_EQ("tqc", prompt.shown().back().file.default_extension);
    EXPECT_STREQ(folder.path().c_str(), LastFolder());

    // Written, but the read-back fails: still the file's block, still writable.
    ScriptedLink link;
    // No block is queued, so the write succeeds and the read-back fails.
    EXPECT_FALSE(form.WriteToDevice(link));
    EXPECT_EQ((std::vector<std::string>{"check", "write", "read"}), link.calls);
    EXPECT_EQ(loaded, link.written);
    // The origin changes only when a block has been read back. Until then the form still counts
    // the data as the file's, and the user can try the write again.
    EXPECT_EQ((State{k_valid, k_file, false, true, true}), StateOf(form));

    // A write refused by the device reads nothing back.
    link.calls.clear();
    link.write_ok = false;
    EXPECT_FALSE(form.WriteToDevice(link));
    EXPECT_EQ((std::vector<std::string>{"check", "write"}), link.calls);

    link.calls.clear();
    link.write_ok = true;
    link.reads.push_back(loaded);
    ASSERT_TRUE(form.WriteToDevice(link));
    EXPECT_EQ((std::vector<std::string>{"check", "write", "read"}), link.calls);
    // What is shown is now the device's own content again, so the origin names the probe's memory
    // and writing is switched off.
    EXPECT_EQ((State{k_valid, probe_origin, false, true, false}), StateOf(form));
    EXPECT_TRUE(prompt.Messages().empty());
}

TEST_F(CalibrationFiles, ABlockWithAWrongChecksumLoadsButIsNotWritten) {
    MeterCalibrationForm form(k_tq241_panel_calibration, Sealed(Block(64, {})));
    // The checksum bytes 0x12 0x34 do not fit this block, but FileImage puts a correct file CRC
    // around it. The file is therefore accepted and only the block is wrong.
    const std::vector<uint8_t> broken = Block(64, {{0, {0x12, 0x34}}, {62, {'P'}}});
    WriteFile(folder / "broken.tqc", FileImage("tq241", broken));
    prompt.AnswerFile(wxString(folder / "broken.tqc"));
    ASSERT_TRUE(form.LoadFromFile());
    // Write stays enabled, as it depends on the origin; the bad checksum is refused when the write
    // is tried. Setting the checksum is off because these bytes did not come from the device.
    EXPECT_EQ((State{k_invalid, k_file, false, false, true}), StateOf(form));

    ScriptedLink link;
    EXPECT_FALSE(form.WriteToDevice(link));
    // The refusal comes before the first request: not even the communication check is made.
    EXPECT_TRUE(link.calls.empty());
    EXPECT_EQ((std::vector<wxString>{U("Błąd sumy kontrolnej - dane nie zostały zapisane do urządzenia")}),
              prompt.Messages());
    EXPECT_EQ(broken, form.Block());
}

TEST_F(CalibrationFiles, RefusedFilesChangeNothing) {
    const std::vector<uint8_t> shown = Sealed(Block(64, {{62, {'C'}}}));
    // Differs from the shown block in its letter, so a refused file that was taken over after all
    // would show up.
    const std::vector<uint8_t> other = Sealed(Block(64, {{62, {'E'}}}));
    std::vector<uint8_t> capitals = FileImage("tq231", other);
    // The tag has to match in case. Its bytes are also part of the file's CRC, which is not
    // renewed here.
    std::copy_n("TQ231", 5, capitals.begin());
    std::vector<uint8_t> corrupt = FileImage("tq231", other);
    // The five-byte tag puts index 40 inside the block, so the size and the tag are right and only
    // the CRC fails.
    corrupt[40] ^= 0x01;
    std::vector<uint8_t> longer = FileImage("tq231", other);
    longer.push_back(0);
    const wxString size = U("Wystąpił błąd przy odczycie pliku - nieprawidłowa wielkość pliku");
    const wxString data = U("Nieprawidłowy plik - błędne dane");
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        wxString message;
    };
    // The size is judged before the content: a probe file has 5 + 48 + 2 = 55 bytes where the
    // panel needs 5 + 64 + 2 = 71. The file tagged tq241 has the right size and a sound CRC, so
    // only its tag refuses it.
    const Case cases[] = {
        {"empty.tqc", {}, size},
        {"probe.tqc", FileImage("tq23x", Sealed(Block(48, {}))), size},
        {"longer.tqc", longer, size},
        {"capitals.tqc", capitals, data},
        {"other.tqc", FileImage("tq241", other), data},
        {"corrupt.tqc", corrupt, data},
    };
    // A value set beforehand shows whether a refused load stores its folder; it must not.
    cfg_set(GetClientConfig().tree(), "options", "last_dir", "/before");
    // One form goes through all the cases, so each refusal has to leave it exactly as it was for
    // the next.
    MeterCalibrationForm form(k_tq231_panel_calibration, shown);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(folder / c.name, c.bytes);
        prompt.Clear();
        prompt.AnswerFile(wxString(folder / c.name));
        EXPECT_FALSE(form.LoadFromFile());
        EXPECT_EQ((std::vector<wxString>{c.message}), prompt.Messages());
        EXPECT_EQ(shown, form.Block());
        EXPECT_EQ((State{k_valid, k_panel, false, true, false}), StateOf(form));
        EXPECT_STREQ("/before", LastFolder());
    }
    prompt.Clear();
    prompt.AnswerFile(wxString(folder / "missing.tqc"));
    EXPECT_FALSE(form.LoadFromFile());
    EXPECT_EQ((std::vector<wxString>{U("Wystąpił błąd przy próbie dostępu do pliku")}), prompt.Messages());
    // Cancelled: nothing at all.
    prompt.Clear();
    // No answer is queued, which the prompt treats as Cancel: the load returns false without a
    // message.
    EXPECT_FALSE(form.LoadFromFile());
    EXPECT_TRUE(prompt.Messages().empty());
    EXPECT_STREQ("/before", LastFolder());
}

TEST_F(CalibrationFiles, SavedFilesGetTheExtensionAndAFailedSaveLeavesNothing) {
    const std::vector<uint8_t> block = Sealed(Block(128, {{126, {2}}}));
    MeterCalibrationForm form(k_tq251v2_probe_calibration, block);
    ASSERT_TRUE(form.CanSave());
    cfg_set(GetClientConfig().tree(), "options", "last_dir", "/before");
    // The folder "nowhere" does not exist, so the save cannot open its file; it must not create
    // the folder either.
    prompt.AnswerFile(wxString(folder / "nowhere/probe"));
    form.SaveToFile();
    EXPECT_EQ((std::vector<wxString>{U("Wystąpił błąd przy próbie zapisu danych do pliku")}), prompt.Messages());
    EXPECT_FALSE(std::filesystem::exists(folder / "nowhere"));
    EXPECT_STREQ("/before", LastFolder());
    // The failed save did not move last_dir, and the file dialog had started from it.
    EXPECT_EQ(U("/before"), prompt.shown().front().file.folder);

    prompt.Clear();
    prompt.AnswerFile(wxString(folder / "probe"));
    form.SaveToFile();
    EXPECT_TRUE(prompt.Messages().empty());
    std::ifstream in(folder / "probe.tqc", std::ios::binary);
    // The parentheses round the first iterator keep the line from being read as the declaration of
    // a function.
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(FileImage("tq251v2x", block), image);
    // Eight bytes of tag, 128 of block and 2 of CRC.
    EXPECT_EQ(138u, image.size());
    EXPECT_STREQ(folder.path().c_str(), LastFolder());
    // Saving copies the block out and leaves its origin alone, so there is still nothing to write
    // to the device.
    EXPECT_TRUE(form.FromDevice());
    EXPECT_FALSE(form.CanWrite());
}

TEST_F(CalibrationFiles, ProbeFilesOfTheTq246ServeBothProbes) {
    // Byte 45 is set so that this block differs from the zeroed one the T3 form starts with;
    // otherwise the load could not be told from no load.
    const std::vector<uint8_t> t2_block = Sealed(Block(48, {{44, {0, 2}}}));
    MeterCalibrationForm t2(k_tq246_probe_t2_calibration, t2_block);
    prompt.AnswerFile(wxString(folder / "t2.tqc"));
    t2.SaveToFile();
    MeterCalibrationForm t3(k_tq246_probe_t3_calibration, Sealed(Block(48, {})));
    prompt.AnswerFile(wxString(folder / "t2.tqc"));
    ASSERT_TRUE(t3.LoadFromFile());
    EXPECT_EQ(t2_block, t3.Block());
    // The two probes share a file format but not their requests: T3 has its own numbers for
    // setting the checksum, reading and writing.
    EXPECT_EQ(std::make_tuple(31u, 29u, 30u), std::make_tuple(k_tq246_probe_t3_calibration.set_checksum,
                                                                k_tq246_probe_t3_calibration.read,
                                                                k_tq246_probe_t3_calibration.write));
}

// The panel's resistance part follows the revision of the device the block
// was read from, not a status that changed since; a file keeps it.
TEST_F(CalibrationFiles, TheTq246PanelKeepsTheRevisionItWasReadWith) {
    const CalibrationTable &t = k_tq246_panel_calibration;
    // At offset 26 the bytes are the float 1.0 for revision 29, or 0x3F80 = 16256 Ohm for revision
    // 30, so the text tells which revision the form used.
    const std::vector<uint8_t> block = Sealed(Block(64, {{26, {0x3F, 0x80, 0, 0}}}));
    MeterCalibrationForm form(t, block, 29);
    EXPECT_EQ(U("1.000"), form.Text(2667));
    // The two fields read the same bytes and take turns: exactly one of them is hidden at either
    // revision.
    EXPECT_FALSE(form.FieldHidden(*FieldOf(t, 2667)));
    EXPECT_TRUE(form.FieldHidden(*FieldOf(t, 2669)));

    WriteFile(folder / "panel.tqc", FileImage("tq246", block));
    prompt.AnswerFile(wxString(folder / "panel.tqc"));
    ASSERT_TRUE(form.LoadFromFile());
    // The file holds only tag, block and CRC, so it brings no revision and the form keeps 29.
    EXPECT_EQ(29, form.Revision());
    EXPECT_EQ(U("1.000"), form.Text(2667));

    ScriptedLink link;
    link.revision = 30;
    link.reads.push_back(block);
    ASSERT_TRUE(form.WriteToDevice(link));
    // The read-back after the write brings the device's revision along, and with it the other
    // reading of the same bytes.
    EXPECT_EQ(30, form.Revision());
    EXPECT_EQ(U("16256 Ohm"), form.Text(2669));
    EXPECT_TRUE(form.FieldHidden(*FieldOf(t, 2667)));
    EXPECT_FALSE(form.FieldHidden(*FieldOf(t, 2669)));
    // An unknown revision keeps the last one.
    link.revision.reset();
    // The block queued before was used up by the read-back, so this request needs its own.
    link.reads.push_back(block);
    ASSERT_TRUE(form.SetChecksum(link));
    // With no revision reported, falling back to 0 or leaving it unset would change which fields
    // are shown, so 30 has to stay.
    EXPECT_EQ(30, form.Revision());
}
