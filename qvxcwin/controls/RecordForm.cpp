/*
 * Carries values between the bytes of a record and the fields of a form, led by a table that says
 * where each value lies and how it is shown. ToFields fills the form and remembers the text of
 * each number; Commit compares against those texts, so ToFields has to run first for an untouched
 * number to be recognised. Commit works on a copy of the record and puts it in place only when no
 * field was refused, then calls ToFields again. Refusals of both edited and kept values are built
 * by RangeError.
 */
#include "qvxcwin/controls/RecordForm.h"

#include <algorithm>

#include "qvxcwin/controls/FixedPointField.h"
#include "qvxcwin/controls/NumberText.h"
#include "qvxcwin/res/Translation.h"

namespace {

size_t width_of(RecordWidth width) {
    switch (width) {
    case RecordWidth::kU8:
    case RecordWidth::kS8: return 1;
    case RecordWidth::kU16:
    case RecordWidth::kS16: return 2;
    default: return 4;
    }
}

// Gives 1 for n of zero or less, which to_shown takes as nothing to scale.
int64_t power_of_ten(int n) {
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

int shown_decimals(const RecordField &f) { return f.shown_decimals < 0 ? f.decimals : f.shown_decimals; }

// A stored value at fewer decimals, half away from zero.
int64_t to_shown(const RecordField &f, int64_t stored) {
    const int64_t p = power_of_ten(f.decimals - shown_decimals(f));
    if (p == 1) return stored;
    // Division truncates toward zero, so a negative value is rounded as its magnitude and negated:
    // with one decimal dropped, 235 gives (235 + 5) / 10 = 24 and -235 gives -24.
    return stored >= 0 ? (stored + p / 2) / p : -((-stored + p / 2) / p);
}

}  // namespace

int64_t RecordGet(std::span<const uint8_t> record, size_t offset, RecordWidth width) {
    const size_t n = width_of(width);
    if (offset + n > record.size()) return 0;
    uint32_t v = 0;
    for (size_t i = 0; i < n; i++) v |= static_cast<uint32_t>(record[offset + i]) << (8 * i);
    switch (width) {
    // The narrowing cast restores the sign: byte FF is -1 as kS8 but 255 as kU8.
    case RecordWidth::kS8: return static_cast<int8_t>(v);
    case RecordWidth::kS16: return static_cast<int16_t>(v);
    case RecordWidth::kS32: return static_cast<int32_t>(v);
    default: return v;
    }
}

void RecordSet(std::span<uint8_t> record, size_t offset, RecordWidth width, int64_t value) {
    const size_t n = width_of(width);
    if (offset + n > record.size()) return;
    // Conversion to unsigned is modular, so a negative value keeps its two's complement bytes: -2
    // as kS16 is stored as FE FF. Bits above the width are dropped.
    const auto v = static_cast<uint64_t>(value);
    for (size_t i = 0; i < n; i++) record[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

RecordForm::RecordForm(std::vector<uint8_t> record, std::span<const RecordField> fields)
    : m_record(std::move(record)), m_fields(fields) {}

wxString RecordForm::NumberText(const RecordField &field, int64_t stored) {
    FixedPointField f;
    f.SetFormat(0, INT32_MIN, INT32_MAX, shown_decimals(field));
    return f.FormatLimit(static_cast<int>(to_shown(field, stored)));
}

FormError RecordForm::RangeError(const RecordField &field) {
    FormError e;
    if (field.text != nullptr) e.text = wxString::FromUTF8(field.text);
    else e.message_id = field.message != 0 ? field.message : k_range_message;
    // A copy takes the message's decimals, so the table's entry stays as it is.
    RecordField shown = field;
    if (field.message_decimals >= 0) shown.shown_decimals = field.message_decimals;
    e.args = {NumberText(shown, field.min), NumberText(shown, field.max)};
    if (field.label != nullptr) e.field_name = Tr(field.label);
    e.field = field.focus ? field.field : 0;
    e.icon = field.icon;
    e.page = field.page;
    return e;
}

void RecordForm::ToFields() {
    // Only number fields get an entry here; the other kinds are always read back from their
    // controls.
    m_shown.clear();
    for (const RecordField &f : m_fields) {
        const int64_t v = Get(f);
        switch (f.kind) {
        case RecordField::kNumber:
            m_shown[f.field] = NumberText(f, v);
            SetText(f.field, m_shown[f.field]);
            break;
        case RecordField::kCheck: SetValue(f.field, (f.bits != 0 ? v & f.bits : v) != 0 ? 1 : 0); break;
        // A choice is an index counted from min: with min 1, a stored 3 selects index 2.
        case RecordField::kChoice: SetValue(f.field, static_cast<long>(v - f.min)); break;
        case RecordField::kValue: SetValue(f.field, static_cast<long>(v)); break;
        }
    }
}

std::optional<FormError> RecordForm::Commit() {
    // A refusal leaves the record as it was.
    std::vector<uint8_t> next = m_record;
    for (const RecordField &f : m_fields) {
        if (!IsEnabled(f)) {
            // Without a disabled_value the copy already holds the old bytes, so nothing has to be
            // written.
            if (f.disabled_value) RecordSet(next, f.offset, f.width, *f.disabled_value);
            continue;
        }
        int64_t v = 0;
        switch (f.kind) {
        case RecordField::kCheck:
            if (f.bits == 0) v = Value(f.field) != 0 ? 1 : 0;
            else v = (RecordGet(next, f.offset, f.width) & ~f.bits) | (Value(f.field) != 0 ? f.bits : 0);
            break;
        case RecordField::kChoice:
            v = Value(f.field) + f.min;
            // A negative index means v below min, so this tests both ends of the range.
            if (Value(f.field) < 0 || v > f.max) return RangeError(f);
            break;
        case RecordField::kValue:
            v = Value(f.field);
            if (v < f.min || v > f.max) return RangeError(f);
            break;
        case RecordField::kNumber: {
            wxString text = Text(f.field);
            // Reading an untouched text again could lose decimals: 235 with two decimals, shown
            // with one, appears as 2.4 and would come back as 240.
            if (auto shown = m_shown.find(f.field);
                !f.always_read && shown != m_shown.end() && text == shown->second) {
                // A value the device holds out of the range is shown as it
                // is, and refused when the user keeps it.
                const int64_t kept = RecordGet(next, f.offset, f.width);
                // The value that stands for an empty edit may lie outside min..max, so it is let
                // through before the range test.
                if (f.optional && kept == f.empty_value) continue;
                // A field whose min is not below max has no range to hold a kept value against.
                if (f.min < f.max && (kept < f.min || kept > f.max)) return RangeError(f);
                continue;
            }
            text.Trim(true).Trim(false);
            if (text.empty() && f.optional) {
                v = f.empty_value;
                break;
            }
            const int typed = f.typed_decimals < 0 ? f.decimals : std::min(f.typed_decimals, f.decimals);
            std::optional<int64_t> read = ParseScaled(text, {.decimals = typed, .extra = f.extra, .plus = true});
            // Read at the typed decimals, then scaled to the stored ones: with decimals 2 and
            // typed 1, "2.4" reads as 24 and becomes 240, the unit min and max are in.
            if (read) *read *= power_of_ten(f.decimals - typed);
            if (!read || *read < f.min || *read > f.max) return RangeError(f);
            v = *read;
            break;
        }
        }
        RecordSet(next, f.offset, f.width, v);
    }
    m_record = std::move(next);
    // What is stored now is what the edits show from here on.
    ToFields();
    return std::nullopt;
}
