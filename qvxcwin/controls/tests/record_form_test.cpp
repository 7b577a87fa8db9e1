// A form over a settings record without a window: what the fields show,
// what OK stores, and what it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "qvxcwin/controls/RecordForm.h"
#include "qvxcwin/controls/tests/format_options_helper.h"
#include "qvxcwin/res/StringTable.h"

namespace {

enum Field { kLimit = 10, kInterval = 11, kOffset = 12, kBeep = 13, kMode = 14, kPause = 15 };

bool beep_on(const FormModel &form) { return form.Value(kBeep) != 0; }

// A limit in hundredths shown with one decimal, an interval of whole
// minutes (its own message), a signed offset that may stay empty, a flag, a
// choice of three, and a pause only with the flag.
constexpr RecordField k_fields[] = {
    {.field = kLimit, .offset = 0, .width = RecordWidth::kS16, .decimals = 2, .shown_decimals = 1, .min = -4000,
     .max = 8500},
    {.field = kInterval, .offset = 2, .width = RecordWidth::kU8, .min = 1, .max = 255, .message = 1987,
     .icon = wxICON_WARNING},
    {.field = kOffset, .offset = 3, .width = RecordWidth::kS8, .decimals = 1, .min = -50, .max = 50,
     .focus = false, .optional = true, .empty_value = 0},
    {.field = kBeep, .offset = 4, .kind = RecordField::kCheck},
    {.field = kMode, .offset = 5, .kind = RecordField::kChoice, .min = 1, .max = 3},
    {.field = kPause, .offset = 6, .width = RecordWidth::kU32, .min = 0, .max = 86400, .enabled = beep_on},
};

std::vector<uint8_t> Record() {
    // 23.45, 10 min, -1.5, no beep, mode 2, pause 600 s.
    return {0x29, 0x09, 10, static_cast<uint8_t>(-15), 0, 2, 0x58, 0x02, 0, 0};
}

class RecordFormTest : public ::testing::Test {
protected:
    TestFormatOptions options{','};
    RecordForm form{Record(), k_fields};
    void SetUp() override { form.ToFields(); }
};

}  // namespace

TEST_F(RecordFormTest, FieldsShowTheRecord) {
    EXPECT_EQ(wxString("23,5"), form.Text(kLimit));
    EXPECT_EQ(wxString("10"), form.Text(kInterval));
    EXPECT_EQ(wxString("-1,5"), form.Text(kOffset));
    EXPECT_EQ(0, form.Value(kBeep));
    EXPECT_EQ(1, form.Value(kMode));
    EXPECT_EQ(wxString("600"), form.Text(kPause));
}

TEST_F(RecordFormTest, AnUntouchedOkKeepsEveryByte) {
    // 23.45 is shown as 23,5: an OK without a change must not store 23.50.
    ASSERT_FALSE(form.Commit().has_value());
    EXPECT_EQ(Record(), form.Record());
    // Typed, the shown decimals and as many more as the record holds are
    // taken.
    form.SetText(kLimit, "23,61");
    form.SetText(kInterval, " 15 ");
    form.SetText(kOffset, "+2,0");
    form.SetValue(kMode, 2);
    form.SetValue(kBeep, 1);
    form.SetText(kPause, "86400");
    ASSERT_FALSE(form.Commit().has_value());
    const std::vector<uint8_t> &r = form.Record();
    EXPECT_EQ(2361, RecordGet(r, 0, RecordWidth::kS16));
    EXPECT_EQ(15, r[2]);
    EXPECT_EQ(20, static_cast<int8_t>(r[3]));
    EXPECT_EQ(1, r[4]);
    EXPECT_EQ(3, r[5]);
    EXPECT_EQ(86400, RecordGet(r, 6, RecordWidth::kU32));
    EXPECT_EQ(wxString("2,0"), form.Text(kOffset));
}

TEST_F(RecordFormTest, TextsThatAreNotNumbersAreRefusedWithTheFieldsMessage) {
    struct Case {
        int field;
        const char *text;
        wxString message;
        int focus;
    } cases[] = {
        {kLimit, "abc", wxString::FromUTF8("Wprowadzona liczba jest poza dopuszczalnym zakresem.\n\nWprowadź liczbę "
                                           "z zakresu -40,0 do 85,0"),
         kLimit},
        {kLimit, "12,5.7", "", kLimit},
        {kLimit, "85,01", "", kLimit},
        {kInterval, "1x", wxString::FromUTF8("Niepoprawna wartość okresu rejestracji danych\n\nDopuszczalny zakres "
                                             "to 1-255 minut"),
         kInterval},
        {kInterval, "5abc", "", kInterval},
        {kInterval, "256", "", kInterval},
        {kInterval, "", "", kInterval},
        {kOffset, "1e1", "", 0},
        {kOffset, "5,1", "", 0},
        // More decimals than the record holds: refused, not rounded.
        {kOffset, "2,04", "", 0},
        {kLimit, "23,456", "", kLimit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        form.ToFields();
        form.SetText(c.field, c.text);
        const std::optional<FormError> error = form.Commit();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(c.focus, error->field);
        if (!c.message.empty()) {
            EXPECT_EQ(c.message, error->Text());
        }
        // Nothing of a refused OK reaches the record.
        EXPECT_EQ(Record(), form.Record());
    }
}

TEST_F(RecordFormTest, DisabledFieldsAreNeitherReadNorStoredAndEmptyOptionalsKeepTheirMeaning) {
    form.SetText(kPause, "garbage");
    form.SetText(kOffset, "  ");
    ASSERT_FALSE(form.Commit().has_value());
    EXPECT_EQ(600, RecordGet(form.Record(), 6, RecordWidth::kU32));
    EXPECT_EQ(0, form.Record()[3]);
    form.SetValue(kBeep, 1);
    form.SetText(kPause, "garbage");
    EXPECT_TRUE(form.Commit().has_value());
}

TEST(RecordFormDecimals, AFieldMayTruncateTypedDecimalsTowardZero) {
    constexpr RecordField fields[] = {{.field = kLimit, .offset = 0, .width = RecordWidth::kS16, .decimals = 1,
                                       .extra = ExtraDecimals::kTruncate, .min = -2000, .max = 5500}};
    TestFormatOptions options{'.'};
    RecordForm form({0, 0}, fields);
    form.ToFields();
    const struct {
        const char *text;
        int64_t stored;
    } cases[] = {{"12,56", 125}, {"-0,04", 0}, {"-12.59", -125}, {"550", 5500}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        form.SetText(kLimit, c.text);
        ASSERT_FALSE(form.Commit().has_value());
        EXPECT_EQ(c.stored, RecordGet(form.Record(), 0, RecordWidth::kS16));
    }
    form.SetText(kLimit, "550,1");
    ASSERT_TRUE(form.Commit().has_value());
}

TEST(RecordBytes, WidthsAndSigns) {
    std::vector<uint8_t> r(6, 0);
    RecordSet(r, 0, RecordWidth::kS16, -2);
    EXPECT_EQ(0xFFFE, RecordGet(r, 0, RecordWidth::kU16));
    EXPECT_EQ(-2, RecordGet(r, 0, RecordWidth::kS16));
    EXPECT_EQ(-2, RecordGet(r, 0, RecordWidth::kS8));
    RecordSet(r, 2, RecordWidth::kU32, 0x89ABCDEF);
    EXPECT_EQ(0x89ABCDEF, RecordGet(r, 2, RecordWidth::kU32));
    EXPECT_EQ(static_cast<int32_t>(0x89ABCDEF), RecordGet(r, 2, RecordWidth::kS32));
    // Beyond the end: nothing read, nothing written.
    RecordSet(r, 4, RecordWidth::kU32, 1);
    EXPECT_EQ(0, RecordGet(r, 4, RecordWidth::kU32));
    EXPECT_EQ(0x89, r[5]);
}

TEST(RecordFormBits, ACheckBoxOverBitsKeepsTheOtherBitsOfItsValue) {
    enum { kLow = 1, kHigh = 2 };
    static constexpr RecordField fields[] = {
        {.field = kLow, .offset = 0, .width = RecordWidth::kU16, .kind = RecordField::kCheck, .bits = 0x0001},
        {.field = kHigh, .offset = 0, .width = RecordWidth::kU16, .kind = RecordField::kCheck, .bits = 0x0102},
    };
    RecordForm form({0x05, 0x80}, fields);  // bits 0, 2 and 15
    form.ToFields();
    EXPECT_EQ(1, form.Value(kLow));
    EXPECT_EQ(0, form.Value(kHigh));
    form.SetValue(kLow, 0);
    form.SetValue(kHigh, 1);
    ASSERT_FALSE(form.Commit().has_value());
    EXPECT_EQ(0x8106, RecordGet(form.Record(), 0, RecordWidth::kU16));
    // One of a check box's bits shows it ticked; unticked, all of them go.
    RecordForm partly({0x02, 0x00}, fields);
    partly.ToFields();
    EXPECT_EQ(1, partly.Value(kHigh));
    partly.SetValue(kHigh, 0);
    ASSERT_FALSE(partly.Commit().has_value());
    EXPECT_EQ(0, RecordGet(partly.Record(), 0, RecordWidth::kU16));
}

namespace {

// Hundredths shown as tenths, the range's ends in the message as whole
// numbers and as hundredths.
constexpr RecordField k_message_fields[] = {
    {.field = 1, .offset = 0, .width = RecordWidth::kS16, .decimals = 2, .shown_decimals = 1, .min = -4050,
     .max = 8500, .message_decimals = 0},
    {.field = 2, .offset = 2, .width = RecordWidth::kS16, .decimals = 2, .shown_decimals = 1, .min = -4000,
     .max = 8500, .message_decimals = 2},
};

}  // namespace

TEST(RecordFormMessage, TheRangesEndsWithTheirOwnDecimals) {
    TestFormatOptions options{','};
    RecordForm form{std::vector<uint8_t>(4, 0), k_message_fields};
    form.SetText(1, "90");
    std::optional<FormError> error = form.Commit();
    ASSERT_TRUE(error);
    // -40.50 rounds half away from zero.
    EXPECT_EQ((std::vector<wxString>{"-41", "85"}), error->args);
    form.SetText(1, "0");
    form.SetText(2, "-40,01");
    error = form.Commit();
    ASSERT_TRUE(error);
    EXPECT_EQ((std::vector<wxString>{"-40,00", "85,00"}), error->args);
    EXPECT_EQ(2, error->field);
}

namespace {

enum DeviceField { kOn = 20, kMinutes = 21, kSeconds = 22 };

bool switched_on(const FormModel &form) { return form.Value(kOn) != 0; }

// Minutes only while switched on, stored as 0 while off, read even when
// untouched; seconds from a picker; both refused with their own texts.
constexpr RecordField k_device_fields[] = {
    {.field = kOn, .offset = 0, .kind = RecordField::kCheck},
    {.field = kMinutes, .offset = 1, .min = 1, .max = 30, .enabled = switched_on, .text = "Minuty: <1; 30>",
     .disabled_value = 0, .always_read = true},
    {.field = kSeconds, .offset = 2, .width = RecordWidth::kU16, .kind = RecordField::kValue, .min = 1,
     .max = 64799, .text = "Sekundy: od 1 do 17:59:59"},
};

}  // namespace

TEST(RecordFormDeviceRules, PickersOwnTextsDisabledValuesAndValuesReadWhenUntouched) {
    TestFormatOptions options{','};
    struct Case {
        std::vector<uint8_t> record;  // as the device holds it
        long on;
        const char *minutes;  // nullptr: untouched
        long seconds;
        const char *refusal;  // nullptr: stored
        std::vector<uint8_t> stored;
    } cases[] = {
        // An untouched minutes value the device holds out of range is refused.
        {{1, 45, 10, 0}, 1, nullptr, 10, "Minuty: <1; 30>", {}},
        {{1, 45, 10, 0}, 1, "30", 10, nullptr, {1, 30, 10, 0}},
        // Switched off: the minutes go as 0 whatever the edit holds.
        {{1, 45, 10, 0}, 0, "abc", 10, nullptr, {0, 0, 10, 0}},
        {{0, 0, 1, 0}, 0, nullptr, 0, "Sekundy: od 1 do 17:59:59", {}},
        {{0, 0, 1, 0}, 0, nullptr, 64800, "Sekundy: od 1 do 17:59:59", {}},
        {{0, 0, 1, 0}, 0, nullptr, 64799, nullptr, {0, 0, 0x1F, 0xFD}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        RecordForm form(c.record, k_device_fields);
        form.ToFields();
        EXPECT_EQ(RecordGet(c.record, 2, RecordWidth::kU16), form.Value(kSeconds));
        form.SetValue(kOn, c.on);
        if (c.minutes != nullptr) form.SetText(kMinutes, c.minutes);
        form.SetValue(kSeconds, c.seconds);
        const std::optional<FormError> error = form.Commit();
        if (c.refusal != nullptr) {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(wxString::FromUTF8(c.refusal), error->Text());
            EXPECT_EQ(c.record, form.Record());
        } else {
            ASSERT_FALSE(error.has_value()) << error->Text();
            EXPECT_EQ(c.stored, form.Record());
        }
    }
}

TEST(RecordFormKept, ADeviceValueOutOfRangeShowsAsItIsAndIsRefusedWhenKept) {
    // A pressure threshold in tenths of hPa that the device holds as 0.
    constexpr RecordField fields[] = {{.field = kLimit, .offset = 0, .width = RecordWidth::kS16, .decimals = 1,
                                       .min = 5000, .max = 11000, .message = 5286, .label = "Ciśnienie - alarm dolny"}};
    TestFormatOptions options{','};
    RecordForm form({0, 0}, fields);
    form.ToFields();
    EXPECT_EQ(wxString("0,0"), form.Text(kLimit));
    std::optional<FormError> error = form.Commit();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(kLimit, error->field);
    EXPECT_EQ(wxString::FromUTF8("Ciśnienie - alarm dolny:\nWpisz poprawną wartość alarmu z przedziału <500,0, 1100,0>"),
              error->Text());
    form.SetText(kLimit, "1013,2");
    ASSERT_FALSE(form.Commit().has_value());
    EXPECT_EQ(10132, RecordGet(form.Record(), 0, RecordWidth::kS16));
}
