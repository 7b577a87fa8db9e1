// The meters' calibration blocks: one read-only dialog over a table per
// block kind (the fields at their offsets, how each is shown and when), the
// block's own checksum, the file kinds of the ".tqc" codec and the device
// requests that read, write and checksum a block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qvxcwin/client/qvxc.h"
#include "qvxcwin/controls/FormBinder.h"
#include "qvxcwin/controls/FormModel.h"
#include "qvxcwin/devices/meters/CDeviceMeter.h"
#include "qvxcwin/devices/meters/TqcFile.h"

// What a block's fields are decided by: its bytes and the panel revision
// recorded with it (the TQ-246 lays its resistance part out by it).
struct CalibrationBlock {
    std::span<const uint8_t> bytes;
    uint16_t revision = 0;
};

// How a field's bytes are shown. Integers are big-endian.
enum class CalText : uint8_t {
    kU8,           // "%u"
    kYear,         // 2000 + the byte
    kU16,          // "%lu"
    kS16,          // "%d"
    kHex8,         // "0x%02X"
    kHex16,        // "0x%04X"
    kHex32,        // "0x%04X" of 32 bits
    kFloat,        // big-endian single precision, "%.03f"
    kChar,         // "%c"
    kOhm,          // "%u Ohm"
    kFixed,        // unsigned, decimals after a point
    kFixedSep,     // unsigned, decimals after the client's separator
    kSignedSep,    // signed: "-", then as kFixedSep
    kModel,        // a probe model's name by number, else "%u"
    kOptions246,   // "T", "H", "P", "B" of bits 1, 2, 0, 3
    kOptionsB,     // "B" of bit 3
    kHeader,       // with whether the panel's calibration is cleared
    kHeaderPlain,  // "0x%02X"
};

struct CalibrationField {
    size_t offset;
    CalText text;
    int field;  // the edit's control number
    const char *caption;  // UTF-8
    int decimals = 0;
    const char *unit = "";  // after a fixed-point value
    // When the block carries the field (null: always); otherwise its edit
    // is empty, or with hide it and its caption are hidden.
    bool (*shown)(const CalibrationBlock &block) = nullptr;
    bool hide = false;
    int caption_id = -1;
    const char *const *names = nullptr;  // kModel: the names of 1, 2, ...
    size_t name_count = 0;
};

struct CalibrationTable {
    TqcKind kind;
    size_t size;
    bool panel;               // panel or probe texts
    const char *caption;      // UTF-8
    const char *suffix = "";  // after the caption (" T2", " T3")
    std::array<int, 2> cleared{-1, -1};  // header bytes of a cleared panel block
    std::span<const CalibrationField> fields;
    uint32_t set_checksum = 0, read = 0, write = 0;
    qvxc_marshal_fn marshal = nullptr;
    bool revision = false;  // the panel revision comes with the block
};

extern const CalibrationTable k_tq231_panel_calibration;
extern const CalibrationTable k_tq231_probe_calibration;
extern const CalibrationTable k_tq241_panel_calibration;
extern const CalibrationTable k_tq246_panel_calibration;
extern const CalibrationTable k_tq246_probe_t2_calibration;
extern const CalibrationTable k_tq246_probe_t3_calibration;
extern const CalibrationTable k_tq251_panel_calibration;
extern const CalibrationTable k_tq251_probe_calibration;
extern const CalibrationTable k_tq251v2_panel_calibration;
extern const CalibrationTable k_tq251v2_probe_calibration;

// The block's own checksum: the file CRC over bytes N-1 down to 2, high
// byte at 0, low byte at 1.
uint16_t CalibrationChecksum(std::span<const uint8_t> block);
bool CalibrationValid(std::span<const uint8_t> block);
// A field's text (empty when the block does not carry it).
wxString CalibrationText(const CalibrationTable &table, const CalibrationField &field, const CalibrationBlock &block);

// The device as the dialog's commands use it: each request behind the
// progress dialog, its failure already shown.
class CalibrationLink {
public:
    virtual ~CalibrationLink();
    virtual bool CheckCommunication() = 0;
    virtual bool SetChecksum() = 0;
    virtual bool Read(std::vector<uint8_t> &block) = 0;
    virtual bool Write(const std::vector<uint8_t> &block) = 0;
    // The panel revision the device reports now (none: unknown).
    virtual std::optional<uint16_t> Revision() = 0;
};

class MeterCalibrationForm : public FormModel {
public:
    static constexpr int k_header = 2425, k_version = 2306;
    static constexpr int k_checksum = 2426, k_set_checksum = 2417, k_save = 2427, k_load = 2428;
    static constexpr int k_origin = 2429, k_write = 2430;

    MeterCalibrationForm(const CalibrationTable &table, std::vector<uint8_t> block, uint16_t revision = 0);

    const CalibrationTable &Table() const { return m_table; }
    const std::vector<uint8_t> &Block() const { return m_block; }
    uint16_t Revision() const { return m_revision; }
    bool FromDevice() const { return m_fromDevice; }
    bool FromFile() const { return m_fromFile; }

    // Every field, the checksum and origin texts and the buttons' states.
    void Show(bool from_file);
    bool Valid() const { return CalibrationValid(m_block); }
    bool CanSetChecksum() const { return !Valid() && m_fromDevice; }
    bool CanSave() const { return Valid(); }
    bool CanWrite() const { return m_fromFile; }
    bool FieldHidden(const CalibrationField &field) const;

    // The buttons. Each returns whether the shown block changed.
    bool SetChecksum(CalibrationLink &link, wxWindow *parent = nullptr);
    bool WriteToDevice(CalibrationLink &link, wxWindow *parent = nullptr);
    bool LoadFromFile(wxWindow *parent = nullptr);
    void SaveToFile(wxWindow *parent = nullptr);

private:
    bool TakeFromDevice(CalibrationLink &link);

    const CalibrationTable &m_table;
    std::vector<uint8_t> m_block;
    uint16_t m_revision;
    bool m_fromDevice = true;
    bool m_fromFile = false;
};

// The dialog: read-only edits, the checksum and origin texts, the four
// buttons and "Zamknij"; Return ends it with OK, Escape as cancelled.
class CDialogMeterCalibration : public CFormDialog {
public:
    CDialogMeterCalibration(wxWindow *parent, const wxString &device_name, MeterCalibrationForm &form,
                            CalibrationLink &link);

    // The form's state into the window.
    void ShowForm();

private:
    MeterCalibrationForm &m_form;
    CalibrationLink &m_link;
};

// The commands of the meters' command tables: read the block, run the
// dialog, true when it ended with OK.
template <const CalibrationTable &Table>
bool OpenMeterCalibration(CDeviceModel &device);
bool RunMeterCalibration(CDeviceModel &device, const CalibrationTable &table);
template <const CalibrationTable &Table>
bool OpenMeterCalibration(CDeviceModel &device) {
    return RunMeterCalibration(device, Table);
}

