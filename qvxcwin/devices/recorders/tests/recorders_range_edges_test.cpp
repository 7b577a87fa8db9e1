// The ends of the recorders' mission ranges other than the thresholds
// (their chain checks those): each end typed exactly is taken into the
// settings block, one beyond either end is refused with the field's own
// message, focusing the field.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/recorders/Tq205MissionForm.h"
#include "qvxcwin/devices/recorders/Tq212MissionForm.h"
#include "qvxcwin/devices/recorders/tests/mission_form_fixture.h"
#include "qvxcwin/res/StringTable.h"

namespace {

using F = Tq205MissionForm;
using RecorderRangeEdges = MissionFormTest;

// Each row runs four times: min and max must be taken, below and above refused. The interval row
// for the TQ-205 thus types 1, 255, 0 and 256.
struct Edge {
    const char *form;
    const Tq205Model *model;
    int field;
    const char *min, *max, *below, *above;
    unsigned message;
    // When false, the check compares the message's id instead of its formatted text.
    bool names_range;  // the message is formatted with the two ends
    size_t at;         // where the block keeps it
    // Width 1 is read back with Byte(at), and the other rows with U32(at), so a new row of two
    // bytes would need its own branch in the check.
    int width;         // bytes: 1 or 4
    // Rows that leave these out run with both modes at 0. The delay rows set start_mode to 1. The
    // duration rows must spell out start_mode 0 to reach stop_mode, because the initializers go by
    // position.
    int start_mode = 0, stop_mode = 0;
};

}  // namespace

TEST_F(RecorderRangeEdges, EachEndIsTakenAndOneBeyondIsRefusedWithTheFieldsMessage) {
    const Edge edges[] = {
        {"TQ-205 mission", &k_tq205_model, F::kInterval, "1", "255", "0", "256", 1987, true, 23, 1},
        {"TQ-226 mission", &k_tq226_model, F::kInterval, "1", "255", "0", "256", 1942, true, 23, 1},
        {"TQ-205 mission", &k_tq205_model, F::kAlarmDelay, "0", "255", "-1", "256", 1995, true, 24, 1},
        {"TQ-226 mission", &k_tq226_model, F::kAlarmDelay, "0", "255", "-1", "256", 1961, true, 24, 1},
        // The delay and the length in minutes: the block's 32 bits.
        {"TQ-205 mission", &k_tq205_model, F::kStartDelay, "1", "4294967295", "0", "4294967296", 621, false, 28, 4, 1},
        {"TQ-226 mission", &k_tq226_model, F::kStartDelay, "1", "4294967295", "0", "4294967296", 392, false, 28, 4, 1},
        {"TQ-205 mission", &k_tq205_model, F::kDuration, "1", "4294967295", "0", "4294967296", 620, false, 32, 4, 0, 1},
        {"TQ-226 mission", &k_tq226_model, F::kDuration, "1", "4294967295", "0", "4294967296", 391, false, 32, 4, 0, 1},
    };
    for (const Edge &e : edges) {
        // Builds a fresh form for each text, so a refused value cannot affect the next try. The
        // modes are set and announced through OnModeChanged before the text is typed, which leaves
        // the typed value as the last change before Apply.
        auto open = [&e](const char *text) {
            auto form = MakeForm({1}, *e.model);
            form->SetValue(F::kStartMode, e.start_mode);
            form->SetValue(F::kStopMode, e.stop_mode);
            form->OnModeChanged();
            form->SetText(e.field, text);
            return form;
        };
        for (const char *text : {e.min, e.max}) {
            SCOPED_TRACE(std::string(e.form) + " " + std::to_string(e.field) + " = " + text);
            auto form = open(text);
            const std::optional<FormError> refused = form->Apply(k_mission_now);
            ASSERT_FALSE(refused) << refused->Text().utf8_string();
            // stoull holds 4294967295, the largest 32-bit value, which a signed 32-bit type would
            // not.
            EXPECT_EQ(std::stoull(text), e.width == 1 ? form->Byte(e.at) : form->U32(e.at));
        }
        for (const char *text : {e.below, e.above}) {
            SCOPED_TRACE(std::string(e.form) + " " + std::to_string(e.field) + " = " + text);
            auto form = open(text);
            const std::optional<FormError> refused = form->Apply(k_mission_now);
            // This has to be an ASSERT, since the lines below read through the optional, which
            // would be empty had the value been taken.
            ASSERT_TRUE(refused) << "taken";
            // The expected text is built from the row's own ends: the first row formats message
            // 1987 with 1 and 255.
            if (e.names_range)
                EXPECT_EQ(wxString::Format(LoadString(e.message), static_cast<unsigned>(std::stoul(e.min)),
                                           static_cast<unsigned>(std::stoul(e.max))),
                          refused->Text());
            else
                EXPECT_EQ(e.message, refused->message_id) << refused->Text().utf8_string();
            EXPECT_EQ(e.field, refused->field);
        }
    }
}

// The TQ-212's mission: the interval, the delayed start and the length in
// minutes. With an interval of a minute the length takes one record more
// than its minutes, up to 65535 records: 65534 minutes.
TEST_F(RecorderRangeEdges, Tq212EachEndIsTakenAndOneBeyondIsRefusedWithTheFieldsMessage) {
    using M = Tq212MissionForm;
    // Read as days, hours and minutes, 45, 12 and 15 make 64800 + 720 + 15 = 65535 minutes, the
    // record limit at an interval of one minute.
    const wxString too_long = wxString::Format(LoadString(57612), 1, 45, 12, 15);
    const struct {
        int field;
        const char *min, *max, *below, *above;
        unsigned message;  // 0: too_long
        int start_mode, stop_mode;
        // What the form keeps for each end. For the length it is records rather than minutes: 1
        // minute is kept as 2 and 65534 minutes as 65535.
        int64_t stored_min, stored_max;
    } edges[] = {
        {M::kInterval, "1", "255", "0", "256", 57610, 0, 0, 1, 255},
        {M::kStartDelay, "1", "65535", "0", "65536", 57611, 1, 0, 1, 65535},
        {M::kDuration, "1", "65534", "0", "65535", 0, 0, 1, 2, 65535},
    };
    for (const auto &e : edges) {
        // Returns the form together with the refusal, because the accepted values are read from
        // the form's members after Apply.
        auto apply = [&e](const char *text) {
            auto form = std::make_unique<M>(k_mission_now);
            form->LoadRemembered(CConfigTree());
            form->ToFields();
            // The length row counts on one record a minute. In the interval row the later SetText
            // on the same field replaces this 1.
            form->SetText(M::kInterval, "1");
            form->SetValue(M::kStartMode, e.start_mode);
            form->SetValue(M::kStopMode, e.stop_mode);
            form->SetText(e.field, text);
            const std::optional<FormError> refused = form->Apply(k_mission_now);
            return std::pair{std::move(form), refused};
        };
        for (const char *text : {e.min, e.max}) {
            SCOPED_TRACE(std::to_string(e.field) + " = " + text);
            const auto [form, refused] = apply(text);
            ASSERT_FALSE(refused) << refused->Text().utf8_string();
            // The field picks the member to compare. The casts bring the delay and the record
            // count to the 64 bits of the expected values.
            const int64_t stored = e.field == M::kInterval     ? form->m_interval
                                   : e.field == M::kStartDelay ? int64_t{form->m_startDelay}
                                                               : int64_t{form->m_stopRecords};
            // This compares pointers, not characters: text is a copy of the row's own min or max
            // pointer, so it tells which end is being tried.
            EXPECT_EQ(text == e.min ? e.stored_min : e.stored_max, stored);
        }
        for (const char *text : {e.below, e.above}) {
            SCOPED_TRACE(std::to_string(e.field) + " = " + text);
            const auto [form, refused] = apply(text);
            ASSERT_TRUE(refused) << "taken";
            // The length row has no id to compare, so its whole formatted text is checked.
            if (e.message == 0) EXPECT_EQ(too_long, refused->Text());
            else EXPECT_EQ(e.message, refused->message_id) << refused->Text().utf8_string();
            EXPECT_EQ(e.field, refused->field);
        }
    }
}
