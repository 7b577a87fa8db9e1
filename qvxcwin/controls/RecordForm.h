// A form over a fixed-layout record (a device's settings block): each field
// of the table is one value of the record at its offset, shown as the
// dialog's text, check box or choice. OK commits the fields in table order
// (all or none), skips the disabled ones and keeps a value the user did not touch exactly
// as it was (a value stored with more decimals than shown is not rounded).
// Numbers are read strictly (the number module); a text that does not read,
// or reads out of the field's range, is refused with the field's message.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "qvxcwin/controls/FormModel.h"
#include "qvxcwin/controls/NumberText.h"

enum class RecordWidth : uint8_t { kU8, kS8, kU16, kS16, kU32, kS32 };

// Little-endian integers of a record; reads beyond its end give 0, writes
// beyond it do nothing.
int64_t RecordGet(std::span<const uint8_t> record, size_t offset, RecordWidth width);
void RecordSet(std::span<uint8_t> record, size_t offset, RecordWidth width, int64_t value);

// The bytes of a plain record, as a form over it takes them.
template <typename T>
std::vector<uint8_t> RecordBytes(const T &record) {
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

struct RecordField {
    // kValue: a whole number a control gives as it is (a picker's
    // seconds), refused outside min..max.
    enum Kind : uint8_t { kNumber, kCheck, kChoice, kValue };

    int field;  // the form's field: the number of its control
    size_t offset;
    RecordWidth width = RecordWidth::kU8;
    Kind kind = kNumber;
    int decimals = 0;        // of the stored value (235 with 1 is 23,5)
    int shown_decimals = -1;  // as the edit shows it; -1: the stored ones
    // A typed number has at most typed_decimals decimals (-1: the stored
    // ones); more are refused unless extra says otherwise.
    ExtraDecimals extra = ExtraDecimals::kRefuse;
    int64_t min = 0, max = 0;  // in stored units
    int typed_decimals = -1;
    // Refusal: the message with the range's ends as its arguments (0: the
    // program's range message 5134), the icon, and whether the field takes
    // the focus.
    unsigned message = 0;
    int message_decimals = -1;  // of the range's ends in the message; -1: as the edit shows
    long icon = wxICON_EXCLAMATION;
    bool focus = true;
    bool optional = false;  // an empty edit stores empty_value
    int64_t empty_value = 0;
    bool (*enabled)(const FormModel &form) = nullptr;  // nullptr: always
    bool (*visible)(const FormModel &form) = nullptr;
    int page = -1;
    // A check box over some bits of the value (0: the value is 0 or 1): it
    // shows whether any is set and sets or clears them all, keeping the
    // value's other bits.
    int64_t bits = 0;
    const char *text = nullptr;  // a refusal's own text (UTF-8), in place of message
    const char *label = nullptr;  // the field's name in a refusal (UTF-8; none: the message names it)
    // What a disabled field stores (none: it keeps its value).
    std::optional<int64_t> disabled_value{};
    // An untouched text is read and checked too: a device may hold a value
    // out of the range the field accepts. Without it an untouched value
    // is kept exactly, and refused only when it lies out of the range.
    bool always_read = false;
};

class RecordForm : public FormModel {
public:
    RecordForm(std::vector<uint8_t> record, std::span<const RecordField> fields);

    std::vector<uint8_t> &Record() { return m_record; }
    const std::vector<uint8_t> &Record() const { return m_record; }
    std::span<const RecordField> Fields() const { return m_fields; }
    int64_t Get(const RecordField &field) const { return RecordGet(m_record, field.offset, field.width); }

    // The record into the fields; what each edit shows is remembered as
    // the untouched text.
    void ToFields();
    std::optional<FormError> Commit() override;

    bool IsEnabled(const RecordField &field) const { return field.enabled == nullptr || field.enabled(*this); }
    bool IsVisible(const RecordField &field) const { return field.visible == nullptr || field.visible(*this); }
    // A stored number as the edit shows it, in the client's separator.
    static wxString NumberText(const RecordField &field, int64_t stored);
    // The field's refusal.
    static FormError RangeError(const RecordField &field);

private:
    std::vector<uint8_t> m_record;
    std::span<const RecordField> m_fields;
    std::map<int, wxString> m_shown;
};
