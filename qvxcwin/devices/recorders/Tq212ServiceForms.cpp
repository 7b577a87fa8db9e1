/*
 * Maps the two service blocks to dialog fields and back. Each constructor flattens its block's
 * 16-bit words into a byte record, low byte first, and hands it to RecordForm with a table giving
 * each control's offset, width and format. Config() and Service() rebuild the blocks from that
 * record, so the word order must agree between the constructor, the field table and the rebuilding
 * method.
 */
#include "qvxcwin/devices/recorders/Tq212ServiceForms.h"

#include <climits>
#include <vector>

namespace {

// What a typed number may be before its low 16 bits go to the device.
constexpr int64_t k_lowest = INT32_MIN, k_highest = INT32_MAX;

// Describes one numeric word of a record. The limits are those of 32 bits, wider than the field,
// so they do not reject a number merely for exceeding 16 bits.
RecordField word(int field, size_t offset, RecordWidth width = RecordWidth::kU16, int decimals = 0) {
    return {.field = field,
            .offset = offset,
            .width = width,
            .decimals = decimals,
            .min = k_lowest,
            .max = k_highest,
            .optional = true};
}

// The two check boxes share the word at offset 0, each with its own bit; the numbers follow at
// offsets 2, 4 and 6.
const RecordField k_config_fields[] = {
    {.field = Tq212ConfigForm::kHumidity, .offset = 0, .width = RecordWidth::kU16, .kind = RecordField::kCheck,
     .bits = 0x0001},
    {.field = Tq212ConfigForm::kServiceMode, .offset = 0, .width = RecordWidth::kU16, .kind = RecordField::kCheck,
     .bits = 0x0002},
    word(Tq212ConfigForm::kClockCorrection, 2),
    word(Tq212ConfigForm::kSensitivity, 4),
    word(Tq212ConfigForm::kBatteryMin, 6),
};

std::vector<uint8_t> words_of(const uint16_t *values, size_t count) {
    std::vector<uint8_t> bytes(2 * count);
    for (size_t i = 0; i < count; i++) {
        bytes[2 * i] = static_cast<uint8_t>(values[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(values[i] >> 8);
    }
    return bytes;
}

void words_to(const std::vector<uint8_t> &bytes, uint16_t *values, size_t count) {
    for (size_t i = 0; i < count; i++)
        values[i] = static_cast<uint16_t>(RecordGet(bytes, 2 * i, RecordWidth::kU16));
}

// The two A/C codes: plain, or signed hundredths on the firmware that
// keeps them so.
constexpr size_t k_code_2 = 8, k_code_1 = 9, k_t_offset = 6;

// Value i lies at byte 2 * i. Index 6 is signed in both tables; indexes 8 and 9 become signed with
// two decimals only when hundredths is set, so a raw -150 stands for -1.50.
std::vector<RecordField> service_table(bool hundredths) {
    std::vector<RecordField> table;
    for (size_t i = 0; i < 22; i++) {
        RecordField f = word(Tq212ServiceForm::k_controls[i], 2 * i);
        if (i == k_t_offset) f.width = RecordWidth::kS16;
        if (hundredths && (i == k_code_2 || i == k_code_1)) {
            f.width = RecordWidth::kS16;
            f.decimals = 2;
        }
        table.push_back(f);
    }
    return table;
}

// Both tables are built once, on the first call, and outlive the forms that refer to them.
const std::vector<RecordField> &service_fields(bool hundredths) {
    static const std::vector<RecordField> plain = service_table(false), scaled = service_table(true);
    return hundredths ? scaled : plain;
}

}  // namespace

// Reads four words starting at flags, so the struct must keep flags, clock_correction,
// battery_sensitivity and battery_min adjacent in this order. The service counter is display only:
// it has no entry in the field table.
Tq212ConfigForm::Tq212ConfigForm(const tq212_config_t &config, uint16_t service_counter)
    : RecordForm(words_of(&config.flags, 4), k_config_fields) {
    ToFields();
    SetText(kServiceCounter, wxString::Format("%u", unsigned{service_counter}));
}

// The battery minimum depends on the humidity box as it stands at the call; ticking it later does
// not change the number.
void Tq212ConfigForm::StandardValues() {
    SetText(kClockCorrection, "32767");
    SetText(kSensitivity, "32768");
    SetText(kBatteryMin, Value(kHumidity) != 0 ? "270" : "220");
    SetValue(kServiceMode, 1);
}

// The mask is applied only after the base commit succeeds. A word of 0x00F5 becomes 0x0005.
std::optional<FormError> Tq212ConfigForm::Commit() {
    if (std::optional<FormError> error = RecordForm::Commit()) return error;
    const int64_t flags = RecordGet(Record(), 0, RecordWidth::kU16) & 0x0007;
    RecordSet(Record(), 0, RecordWidth::kU16, flags);
    return std::nullopt;
}

tq212_config_t Tq212ConfigForm::Config() const {
    tq212_config_t config{};
    uint16_t words[4];
    words_to(Record(), words, 4);
    config.flags = words[0];
    config.clock_correction = words[1];
    config.battery_sensitivity = words[2];
    config.battery_min = words[3];
    return config;
}

// Position here is the record position, while the control numbers are in no order; moving an entry
// would bind a control to another word.
const int Tq212ServiceForm::k_controls[22] = {
    kValue1, kValue2, kValue3, kValue4, kValue5, kValue6, kValue7, kValue8,
    kValue9, kValue10, kValue11, kValue12, kValue13, kValue14, kValue15, kValue16,
    kValue17, kValue18, kValue19, kValue20, kValue21, kValue22};

Tq212ServiceForm::Tq212ServiceForm(const tq212_service_t &service, uint8_t fw_minor)
    : RecordForm(words_of(service.value, 22), service_fields(fw_minor == 2)) {
    ToFields();
}

// Sets five of the values and leaves the other seventeen fields as they are.
void Tq212ServiceForm::StandardValues() {
    SetText(kValue8, "32768");
    SetText(kValue7, "0");
    SetText(kValue2, "0");
    SetText(kValue1, "0");
    SetText(kValue22, "13000");
}

tq212_service_t Tq212ServiceForm::Service() const {
    tq212_service_t service{};
    words_to(Record(), service.value, 22);
    return service;
}
