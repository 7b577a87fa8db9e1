// The pieces of the tests that follow a value from the dialog it is typed
// in to the device and back: the record through the request's stream, a
// value of a field's range as a user types it, and the number a window or
// an edit shows.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "common/bbuf.h"
#include "common/marshal.h"
#include "qvxcwin/devices/framework/CViewDeviceForm.h"
#include "qvxcwin/controls/FormModel.h"
#include "qvxcwin/controls/NumberText.h"

// The bytes the request's stream carries of a record (the marshaller the
// server reads it with).
template <typename T>
std::vector<uint8_t> StreamBytes(const T &record, int (*marshal)(bbuf_t *, marshal_mode_t, T *)) {
    T in = record;
    bbuf_t stream;
    bbuf_zero(&stream);
    EXPECT_EQ(0, bbuf_alloc(&stream, static_cast<uint32_t>(marshal(nullptr, MARSHAL_SIZE, &in))));
    EXPECT_EQ(0, marshal(&stream, MARSHAL_WRITE, &in));
    std::vector<uint8_t> bytes(stream.start, stream.start + stream.length);
    bbuf_free(&stream);
    return bytes;
}

// The record the server reads from those bytes.
template <typename T>
T FromStream(const std::vector<uint8_t> &bytes, int (*marshal)(bbuf_t *, marshal_mode_t, T *)) {
    bbuf_t back;
    bbuf_zero(&back);
    EXPECT_EQ(0, bbuf_set(&back, bytes.data(), static_cast<uint32_t>(bytes.size())));
    bbuf_rewind(&back);
    T out{};
    EXPECT_EQ(0, marshal(&back, MARSHAL_READ, &out));
    bbuf_free(&back);
    return out;
}

// The record through the request's stream, as the server holds it.
template <typename T>
T ThroughTheStream(const T &record, int (*marshal)(bbuf_t *, marshal_mode_t, T *)) {
    return FromStream(StreamBytes(record, marshal), marshal);
}

// The same for a form's record bytes.
template <typename T>
T ThroughTheStream(const std::vector<uint8_t> &record, int (*marshal)(bbuf_t *, marshal_mode_t, T *)) {
    T in{};
    EXPECT_EQ(sizeof in, record.size());
    memcpy(&in, record.data(), std::min(sizeof in, record.size()));
    return ThroughTheStream(in, marshal);
}

// The enabled cells' texts by id (a later cell of an id wins).
inline std::map<int, wxString> CellTexts(const std::vector<FormCell> &cells) {
    std::map<int, wxString> out;
    for (const FormCell &c : cells)
        if (c.enabled) out[c.id] = c.text;
    return out;
}

// A stored value with `decimals` decimals as a user types it, with a comma
// and `typed` decimals (-1: the stored ones).
inline wxString TypedText(int64_t stored, int decimals, int typed = -1) {
    const double value = static_cast<double>(stored) / std::pow(10.0, decimals);
    wxString text = wxString::FromUTF8(FormatFixed(value, typed < 0 ? decimals : typed));
    text.Replace(".", ",");
    return text;
}

// The number a text starts with (a unit may follow).
inline double ShownNumber(const wxString &text) { return LeadingDecimal(text); }

// The values of a range a chain is checked with: the exact ends and one
// inside, a whole number of `step` from the lower end.
inline std::vector<int64_t> RangeValues(int64_t min, int64_t max, int64_t step = 1) {
    return {min, min + ((max - min) / 3 / step) * step, max};
}

// Half the last place a number is written to (a window may show fewer
// decimals than the dialog).
inline double HalfPlace(const wxString &text) {
    wxString number = text;
    number.Trim(false);
    int decimals = 0;
    const int mark = number.Find(',');
    if (mark != wxNOT_FOUND)
        for (size_t i = static_cast<size_t>(mark) + 1; i < number.length() && wxIsdigit(number[i]); ++i) ++decimals;
    return std::pow(10.0, -decimals) / 2 + 1e-9;
}

// The text shows the number of the typed text, to its own last place.
inline ::testing::AssertionResult ShowsValue(const wxString &typed, const wxString &shown) {
    wxString number = shown;
    number.Trim(false);
    const double half = HalfPlace(number);
    if (number.empty() || !(wxIsdigit(number[0]) || number[0] == '-'))
        return ::testing::AssertionFailure() << "\"" << shown.utf8_string() << "\" is no number";
    if (std::fabs(ShownNumber(typed) - ShownNumber(shown)) <= half) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "typed \"" << typed.utf8_string() << "\", shown \""
                                         << shown.utf8_string() << "\"";
}

// One number field of a dialog whose value reaches the device.
struct ChainField {
    std::string name{};
    int edit = 0;
    int cell = 0;  // the window's display of it; 0: the window does not show it
    int64_t min = 0, max = 0;  // the range the device takes, in stored units
    int decimals = 0;          // those the field holds
    // The other threshold of a pair, typed at the far end of its range
    // (an upper one at the maximum, a lower one at the minimum) so that
    // any value of this one makes a valid pair.
    int partner = 0;
    int64_t partner_value = 0;
    int partner_decimals = 0;
    // The value inside the range, where not any value is one the device
    // can hold (none: a third of the way up).
    std::optional<int64_t> inside{};
    // The message that refuses a value beyond the range (0: the model's),
    // or its own text; the field the refusal names (none: the edit, 0: no
    // focus).
    unsigned refusal = 0;
    const char *refusal_text = nullptr;  // UTF-8
    std::optional<int> refused_field{};
    // Whether one place below and above the range are refused (not where
    // they mean something else, as 0 a switch's off, or where the dialog
    // takes any number and the record keeps its low bits).
    bool below_refused = true, above_refused = true;
};

using TypedTexts = std::vector<std::pair<int, wxString>>;

// A model's dialog over its device and the device's window. Device is
// what the device reports (its status).
template <class Device>
struct ChainModel {
    std::string name{};
    Device held{};
    std::vector<ChainField> fields{};
    // The dialog opened over the device, the texts typed, OK: the device
    // as it reports itself once the record reached it, or the refusal.
    std::function<std::variant<Device, FormError>(const Device &, const TypedTexts &)> set{};
    std::function<std::vector<FormCell>(const Device &)> window{};  // none: no window shows a field
    // The dialog opened again over the device: the edit's text.
    std::function<wxString(const Device &, int edit)> reopen{};
    // The message that refuses a value beyond a field's range.
    unsigned refusal = FormModel::k_range_message;
};

// Each field at its minimum, at a value inside and at its maximum, typed
// with the field's decimals: OK takes it, the window (where it shows the
// field) shows the number typed, and the dialog opened again shows the
// text typed; one last place beyond either end is refused.
template <class Device>
void ExpectEveryEdgeRefused(const ChainModel<Device> &m);

template <class Device>
void ExpectEveryValueKept(const ChainModel<Device> &m) {
    for (const ChainField &f : m.fields) {
        std::vector<int64_t> values = RangeValues(f.min, f.max);
        if (f.inside) values[1] = *f.inside;
        for (int64_t stored : values) {
            const wxString text = TypedText(stored, f.decimals);
            SCOPED_TRACE(m.name + " " + f.name + " = " + text.utf8_string());
            TypedTexts typed{{f.edit, text}};
            if (f.partner != 0) typed.emplace_back(f.partner, TypedText(f.partner_value, f.partner_decimals));
            std::variant<Device, FormError> after = m.set(m.held, typed);
            if (const FormError *e = std::get_if<FormError>(&after)) {
                ADD_FAILURE() << "refused: " << e->Text().utf8_string();
                continue;
            }
            const Device &device = std::get<Device>(after);
            if (f.cell != 0) {
                const std::map<int, wxString> shown = CellTexts(m.window(device));
                const auto cell = shown.find(f.cell);
                if (cell == shown.end()) ADD_FAILURE() << "the window shows no " << f.cell;
                else EXPECT_TRUE(ShowsValue(text, cell->second)) << "window " << f.cell;
            }
            wxString again = m.reopen(device, f.edit);
            again.Trim().Trim(false);
            EXPECT_EQ(text.utf8_string(), again.utf8_string()) << "the dialog opened again";
        }
    }
    ExpectEveryEdgeRefused(m);
}

// Each field one last place below its minimum and above its maximum, typed
// with the field's decimals: OK is refused with the field's message,
// naming the field, and the dialog stays open.
template <class Device>
void ExpectEveryEdgeRefused(const ChainModel<Device> &m) {
    for (const ChainField &f : m.fields) {
        const std::pair<int64_t, bool> beyond[] = {{f.min - 1, f.below_refused}, {f.max + 1, f.above_refused}};
        for (const auto &[stored, refused] : beyond) {
            if (!refused) continue;
            const wxString text = TypedText(stored, f.decimals);
            SCOPED_TRACE(m.name + " " + f.name + " = " + text.utf8_string());
            TypedTexts typed{{f.edit, text}};
            if (f.partner != 0) typed.emplace_back(f.partner, TypedText(f.partner_value, f.partner_decimals));
            const std::variant<Device, FormError> after = m.set(m.held, typed);
            const FormError *e = std::get_if<FormError>(&after);
            if (e == nullptr) {
                ADD_FAILURE() << "taken";
                continue;
            }
            if (f.refusal_text != nullptr) EXPECT_EQ(wxString::FromUTF8(f.refusal_text), e->Text());
            else EXPECT_EQ(f.refusal != 0 ? f.refusal : m.refusal, e->message_id) << e->Text().utf8_string();
            EXPECT_EQ(f.refused_field.value_or(f.edit), e->field) << e->Text().utf8_string();
        }
    }
}
