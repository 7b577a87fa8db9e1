// The meters' logging settings form per model, as OK leaves it: a table of
// a record as the meter sent it, what the user picks and ticks, and the
// record that goes back or the exact refusal. Then the command's requests
// around the dialog.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

#include "qvxcwin/app/CDialogConnectionProgress.h"
#include "qvxcwin/devices/meters/MeterLogSettings.h"
#include "qvxcwin/devices/meters/MeterModels.h"
#include "qvxcwin/testing/ManualClock.h"
#include "qvxcwin/testing/ScriptedPrompt.h"

namespace {

// Drives the logging form, and the command around it, without a window or a server. For the form,
// a record is built from plain values, the form is filled in as a user would leave it, and the
// refusal or the whole resulting record is compared with the expected one. For the command, a
// substitute dialog and a meter that notes its requests show which steps ran: the read, the
// dialog, the write. Both sides of the dialog substitute are globals that outlive a test, so the
// fixture restores the answer and a test that expects no call clears the noted one first.
constexpr const char *k_short = "Interwał rejestracji powinien zawierać się w przedziale <00:00:01; 01:39:59>";
constexpr const char *k_long = "Interwał rejestracji powinien zawierać się w przedziale <00:00:05; 17:59:59>";
constexpr const char *k_none = "Należy wybrać przynajmniej jeden typ pomiaru do rejestracji";
constexpr const char *k_t2dp = "Przy rejestracji T2 - DP należy wybrać także T2 i T punktu rosy";
constexpr const char *k_dp = "Przy rejestracji T punktu rosy należy wybrać także T1 i wilgotność";
constexpr const char *k_t2t1 = "Przy rejestracji T2 - T1 należy wybrać także T1 i T2";
constexpr const char *k_wbgt_t1 =
    "Przy rejestracji WBGT punktu rosy należy wybrać także T1, T wilgotną naturalną i T czarnej kuli";
constexpr const char *k_dp251v2 = "Przy rejestracji T punktu rosy należy wybrać także Temperaturę i wilgotność";

// Every model keeps the memory fill after the interval; it never changes.
constexpr size_t k_fill_at = offsetof(tq241_log_settings_t, memory_fill);
// record_of writes the fill at this one offset whichever table it is given, so a struct that moved
// the field must stop the build rather than corrupt another field of the test's record.
static_assert(offsetof(tq246_log_settings_t, memory_fill) == k_fill_at);
static_assert(offsetof(tq251_log_settings_t, memory_fill) == k_fill_at);
static_assert(offsetof(tq251v2_log_settings_t, memory_fill) == k_fill_at);

// A record in plain values, from which record_of builds both the form's input and the expected
// output.
struct Settings {
    uint32_t interval;
    int group;
    bool logging, overwrite, sound;
    // These are channel numbers, not control ids or record offsets; the table's quantities
    // translate them.
    std::vector<int> logged;  // channels
};

// Builds the bytes through the table's own offsets, starting from zeros, so one function serves
// every model. Two records from the same values are equal byte for byte, which lets the tests
// compare whole records.
std::vector<uint8_t> record_of(const MeterLogTable &t, const Settings &s) {
    std::vector<uint8_t> r(t.record_size, 0);
    RecordSet(r, t.interval, RecordWidth::kU16, s.interval);
    // A value other than zero, so that a form that cleared or moved the fill would no longer match
    // the expected record.
    RecordSet(r, k_fill_at, RecordWidth::kU16, 0x1234);
    RecordSet(r, t.group, RecordWidth::kU8, s.group);
    RecordSet(r, t.logging, RecordWidth::kU8, s.logging);
    RecordSet(r, t.overwrite, RecordWidth::kU8, s.overwrite);
    RecordSet(r, t.sound, RecordWidth::kU8, s.sound);
    // A channel the table does not list sets nothing and raises no error, so a mistyped number in
    // a row shows up only as a record that differs from the one intended.
    for (int channel : s.logged)
        for (const MeterLogQuantity &q : t.quantities)
            if (q.channel == channel) r[q.offset] = 1;
    return r;
}

// What the user leaves in the dialog: the boxes, the list's selection
// (-1 none), the picker's days, hours, minutes and seconds, the ticked
// channels.
struct Edit {
    bool logging, overwrite, sound;
    // Wide enough for -1, which goes to the form when the list has no selection and comes back in
    // the record as group 0.
    long group;
    // 64-bit parts, so that a row can pick a time past 32 bits and reach the conversion unwrapped.
    std::array<int64_t, 4> picked;
    // Channel numbers again; ok() looks up the control id of each.
    std::vector<int> ticked;
};

std::vector<bool> all_present(size_t n) { return std::vector<bool>(n, true); }
// The absent channels must be below n, as they are used as indexes without a check.
std::vector<bool> present_but(size_t n, std::initializer_list<int> absent) {
    std::vector<bool> v(n, true);
    for (int c : absent) v[static_cast<size_t>(c)] = false;
    return v;
}

// OK as the dialog runs it: the steps, then the commit.
std::optional<wxString> ok(MeterLogForm &form, const Edit &e) {
    form.SetValue(MeterLogForm::k_logging, e.logging);
    form.SetValue(MeterLogForm::k_overwrite, e.overwrite);
    form.SetValue(MeterLogForm::k_sound, e.sound);
    form.SetValue(MeterLogForm::k_group, e.group);
    form.SetPicked(e.picked[0], e.picked[1], e.picked[2], e.picked[3]);
    // Every quantity of the table is set, also to off, so a row replaces the old ticks rather than
    // adding to them: a TQ-246 record with channel 3 on ends without it when 12, 1, 5, 0 and 4 are
    // ticked. With logging off the cleared ticks do not reach the record: a TQ-251 record with 1
    // and 2 on keeps them.
    for (const MeterLogQuantity &q : form.Table().quantities) {
        bool on = false;
        for (int c : e.ticked) on = on || c == q.channel;
        form.SetValue(q.id, on);
    }
    // Either step may refuse. Commit runs only after Validate has passed, and the first error's
    // text is what the caller gets.
    if (std::optional<FormError> error = form.Validate()) return error->Text();
    if (std::optional<FormError> error = form.Commit()) return error->Text();
    return std::nullopt;
}

// Each row is one whole pass through the form: build the record, fill the form, press OK, compare.
// The rows sit on both sides of each limit, such as 01:39:59 accepted and 01:40:00 refused for the
// TQ-231.
TEST(MeterLogSettings, OkPerModel) {
    const struct {
        // Shown with each failure through SCOPED_TRACE, so it should tell the rows apart.
        const char *what;
        const MeterLogTable *table;
        // How many groups the list offers, numbered from 0: with 7 the last is 6, so a stored 7
        // has no entry.
        int groups;
        // One flag per channel the meter measures. Empty does not mean that nothing is measured:
        // the TQ-251 rows pass it empty and still get channels 0 and 3 accepted.
        std::vector<bool> present;
        Settings before;
        Edit edit;
        const char *refusal;  // null: accepted
        // Read only when refusal is null, which is why refused rows leave it empty.
        Settings after;
    } cases[] = {
        {"TQ-231 a new interval, group and overwrite", &k_tq231_log_table, 7, {}, {60, 2, true, false, true, {}},
         {true, true, true, 3, {0, 1, 39, 59}, {}}, nullptr, {5999, 3, true, true, true, {}}},
        {"TQ-231 past its range", &k_tq231_log_table, 7, {}, {60, 2, true, false, false, {}},
         {true, false, false, 2, {0, 1, 40, 0}, {}}, k_short, {}},
        {"TQ-231 interval 0 with logging on", &k_tq231_log_table, 7, {}, {0, 0, true, false, false, {}},
         {true, false, false, 0, {0, 0, 0, 0}, {}}, k_short, {}},
        // Logging off: nothing under the switch is checked, and the boxes
        // and the list, disabled, keep what they showed.
        {"TQ-231 interval 0 with logging off", &k_tq231_log_table, 7, {}, {0, 5, true, true, true, {}},
         {false, false, false, 5, {0, 0, 0, 0}, {}}, nullptr, {0, 5, false, true, true, {}}},
        // A group the list does not offer shows none and goes back as 0.
        {"TQ-231 group 7 of seven", &k_tq231_log_table, 7, {}, {60, 7, true, false, false, {}},
         {true, false, false, -1, {0, 0, 1, 0}, {}}, nullptr, {60, 0, true, false, false, {}}},
        {"TQ-231 group 7 of eight", &k_tq231_log_table, 8, {}, {60, 0, true, false, false, {}},
         {true, false, false, 7, {0, 0, 1, 0}, {}}, nullptr, {60, 7, true, false, false, {}}},
        // A day and 5 s would be 20741 in 16 bits; past 32 bits nothing wraps.
        {"TQ-231 a day and 5 s", &k_tq231_log_table, 7, {}, {60, 0, true, false, false, {}},
         {true, false, false, 0, {1, 0, 0, 5}, {}}, k_short, {}},
        {"TQ-231 past 32 bits", &k_tq231_log_table, 7, {}, {60, 0, true, false, false, {}},
         {true, false, false, 0, {49710, 6, 28, 16}, {}}, k_short, {}},
        {"TQ-241 one second, sound off", &k_tq241_log_table, 8, {}, {600, 1, true, true, true, {}},
         {true, true, false, 1, {0, 0, 0, 1}, {}}, nullptr, {1, 1, true, true, false, {}}},
        {"TQ-241 switched on", &k_tq241_log_table, 8, {}, {600, 1, false, false, false, {}},
         {true, false, false, 4, {0, 0, 10, 0}, {}}, nullptr, {600, 4, true, false, false, {}}},
        {"TQ-251 four seconds", &k_tq251_log_table, 8, {}, {60, 0, true, false, false, {0}},
         {true, false, false, 0, {0, 0, 0, 4}, {0}}, k_long, {}},
        {"TQ-251 five seconds", &k_tq251_log_table, 8, {}, {60, 0, true, false, false, {0}},
         {true, false, false, 0, {0, 0, 0, 5}, {0, 3}}, nullptr, {5, 0, true, false, false, {0, 3}}},
        {"TQ-251 17:59:59", &k_tq251_log_table, 8, {}, {60, 0, true, false, false, {0}},
         {true, false, false, 0, {0, 17, 59, 59}, {4}}, nullptr, {64799, 0, true, false, false, {4}}},
        {"TQ-251 18:00:00", &k_tq251_log_table, 8, {}, {60, 0, true, false, false, {0}},
         {true, false, false, 0, {0, 18, 0, 0}, {4}}, k_long, {}},
        {"TQ-251 nothing ticked", &k_tq251_log_table, 8, {}, {60, 0, true, false, false, {0}},
         {true, false, false, 0, {0, 0, 1, 0}, {}}, k_none, {}},
        {"TQ-251 nothing ticked, logging off", &k_tq251_log_table, 8, {}, {60, 0, true, false, false, {1, 2}},
         {false, false, false, 0, {0, 0, 1, 0}, {}}, nullptr, {60, 0, false, false, false, {1, 2}}},
        {"TQ-246 T2 - Tpr alone", &k_tq246_log_table, 8, all_present(15), {60, 0, true, false, false, {}},
         {true, false, false, 0, {0, 0, 1, 0}, {12}}, k_t2dp, {}},
        {"TQ-246 T2 - Tpr with T2 and the dew point", &k_tq246_log_table, 8, all_present(15),
         {60, 0, true, false, false, {}}, {true, false, false, 0, {0, 0, 1, 0}, {12, 1, 5}}, k_dp, {}},
        {"TQ-246 T2 - Tpr with all it needs", &k_tq246_log_table, 8, all_present(15),
         {60, 0, true, false, false, {3}}, {true, false, false, 2, {0, 0, 1, 0}, {12, 1, 5, 0, 4}}, nullptr,
         {60, 2, true, false, false, {12, 1, 5, 0, 4}}},
        {"TQ-246 WBGT without T1", &k_tq246_log_table, 8, all_present(15), {60, 0, true, false, false, {}},
         {true, false, false, 0, {0, 0, 1, 0}, {9, 7, 8}}, k_wbgt_t1, {}},
        // A ticked channel the meter lacks counts as not selected, and its
        // flag goes back as 1.
        {"TQ-246 T1 ticked but absent", &k_tq246_log_table, 8, present_but(15, {0, 14}),
         {60, 0, true, false, false, {}}, {true, false, false, 0, {0, 0, 1, 0}, {11, 1, 0, 14}}, k_t2t1, {}},
        {"TQ-246 absent flags go back as 1", &k_tq246_log_table, 8, present_but(15, {2, 14}),
         {60, 0, true, false, false, {14}}, {true, false, false, 0, {0, 0, 2, 0}, {1, 2}}, nullptr,
         {120, 0, true, false, false, {1, 2, 14}}},
        {"TQ-251v2 dew point without humidity", &k_tq251v2_log_table, 8, all_present(11),
         {60, 0, true, false, false, {}}, {true, false, false, 0, {0, 0, 1, 0}, {5, 1}}, k_dp251v2, {}},
        {"TQ-251v2 dew point with both", &k_tq251v2_log_table, 8, all_present(11), {60, 0, true, false, false, {}},
         {true, false, false, 6, {0, 1, 39, 59}, {5, 1, 4, 10}}, nullptr, {5999, 6, true, false, false, {5, 1, 4, 10}}},
        {"TQ-251v2 6000 s", &k_tq251v2_log_table, 8, all_present(11), {60, 0, true, false, false, {}},
         {true, false, false, 0, {0, 1, 40, 0}, {}}, k_short, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Kept apart from the form, as it is both the form's input and the expected record after a
        // refusal.
        const std::vector<uint8_t> before = record_of(*c.table, c.before);
        MeterLogForm form(*c.table, before, c.present, c.groups);
        const std::optional<wxString> refusal = ok(form, c.edit);
        if (c.refusal != nullptr) {
            EXPECT_EQ(std::optional<wxString>(wxString::FromUTF8(c.refusal)), refusal);
            EXPECT_EQ(before, form.Record());  // a refusal stores nothing
        } else {
            EXPECT_EQ(std::nullopt, refusal);
            // The whole record is compared, so the fill and the bytes no control owns are checked
            // along with the edited fields.
            EXPECT_EQ(record_of(*c.table, c.after), form.Record());
        }
    }
}

// What the form shows before any edit. 3725 s is 1 h, 2 min and 5 s, so hours, minutes and seconds
// all take part in the picker's value.
TEST(MeterLogSettings, TheFormShowsTheRecord) {
    MeterLogForm form(k_tq231_log_table, record_of(k_tq231_log_table, {3725, 7, true, false, true, {}}), {}, 7);
    EXPECT_EQ(3725u, form.StoredInterval());
    EXPECT_EQ(std::optional<uint32_t>(3725), form.Picked());
    EXPECT_EQ(-1, form.Value(MeterLogForm::k_group));  // 0..6 offered
    EXPECT_EQ(1, form.Value(MeterLogForm::k_logging));
    EXPECT_EQ(0, form.Value(MeterLogForm::k_overwrite));
    EXPECT_EQ(1, form.Value(MeterLogForm::k_sound));

    MeterLogForm tq246(k_tq246_log_table, record_of(k_tq246_log_table, {60, 4, false, false, false, {0, 11}}),
                       present_but(15, {11}), 8);
    EXPECT_EQ(4, tq246.Value(MeterLogForm::k_group));
    EXPECT_EQ(1, tq246.Value(2334));  // T1
    // The tick shows the stored flag even where the channel is absent; absence affects whether the
    // box is enabled, not what it shows.
    EXPECT_EQ(1, tq246.Value(2349));  // T2 - T1, though not measured
    EXPECT_FALSE(tq246.QuantityEnabled(0));  // logging off
    // The enabled state follows the switch at once, with no Validate or Commit between.
    tq246.SetValue(MeterLogForm::k_logging, 1);
    EXPECT_TRUE(tq246.QuantityEnabled(0));
    // A box needs both the switch on and its channel present, so turning logging on does not
    // enable channel 11.
    EXPECT_FALSE(tq246.QuantityEnabled(11));
}

// The command without a server: the clock check, the read, the dialog
// through its seam with what the status gives it, the write.
struct SeamCall {
    // Stays null until the substitute dialog is called, which is how a test tells that the command
    // never got that far.
    const MeterLogTable *table = nullptr;
    wxString name;
    std::vector<bool> present;
    int groups = 0;
};
SeamCall g_call;
// What the substitute dialog answers: true for OK, false for Cancel.
bool g_answer = true;

// Takes the dialog's place in the command. It is a free function with no test object at hand,
// hence the globals for what it was given and what it answers.
bool seam(const MeterLogTable &table, const wxString &name, std::vector<uint8_t> &record,
          const std::vector<bool> &present, int groups) {
    // Noted before the answer is looked at, so a cancelled dialog can still be checked for what it
    // was given.
    g_call = {&table, name, present, groups};
    if (!g_answer) return false;
    // Changes the interval alone, as an edit by the user would; 300 is the value to look for in
    // the write request.
    RecordSet(record, table.interval, RecordWidth::kU16, 300);
    return true;
}

// A meter whose dialog and requests are both replaced, so OnCommand runs to its end with neither a
// window nor a server.
class RecordingMeter : public CDeviceMeter {
public:
    RecordingMeter(qvxc_device_t *context, const MeterModel &model) : CDeviceMeter(context, nullptr, model) {
        Dialogs().log = seam;
    }
    // Notes the request and reports success at once, so the command goes on to its next step. The
    // input bytes are copied into sent and stay readable after the command has returned.
    bool RunRequest(const CommandRequest &c) override {
        std::vector<uint8_t> input;
        // EXPECT, not ASSERT: the fatal form returns without a value and does not compile in a
        // function that returns bool.
        EXPECT_TRUE(RequestInputBytes(*c.request, input));
        sent.push_back({c.request->code, c.caption, input});
        return true;
    }
    struct Sent {
        uint32_t code;
        unsigned caption;
        std::vector<uint8_t> input;
    };
    // In the order the command made the requests, which the tests rely on when they take sent[0]
    // for the read and sent[1] for the write.
    std::vector<Sent> sent;
};

class MeterLogCommand : public ::testing::Test {
protected:
    // g_answer is shared by all tests here, so a Cancel left in place would reach the next one.
    void TearDown() override {
        g_answer = true;
        if (open) qvxc_device_close(&context);
    }
    void Open(const char *type) {
        std::memset(&context, 0, sizeof context);
        ASSERT_EQ(0, qvxc_device_open(&context, 1, "miernik", type, "1"));
        // Set only once the open has succeeded; if the assertion above returns early, TearDown
        // does not close a device that was never opened.
        open = true;
        qvxc_device_lock(&context);
        context.link_state = 0;
        qvxc_device_unlock(&context);
    }
    // Changes the device's status under its lock. Status must be the struct of the type given to
    // Open, because the cast is not checked. The change runs while the lock is held, so it should
    // do no more than set fields.
    template <typename Status, typename Change>
    void Edit(Change change) {
        qvxc_device_lock(&context);
        change(*static_cast<Status *>(context.status));
        qvxc_device_unlock(&context);
    }

    qvxc_device_t context{};
    bool open = false;
    ScriptedPrompt prompt;
    // In milliseconds: the same moment as the 1767225600 s the tests put into a meter's clock, so
    // the clock check finds no difference and asks nothing.
    ManualClock clock{1767225600000};
};

TEST_F(MeterLogCommand, Tq231ReadsEditsAndWrites) {
    Open("TQ231");
    // The firmware revision decides how many groups are offered: 8 for revision 19, 7 for revision
    // 20. The device stays open over both rounds.
    for (const auto &[revision, groups] : {std::pair{20, 7}, std::pair{19, 8}}) {
        Edit<tq231_status_t>([revision](tq231_status_t &s) {
            s.version.vs = static_cast<uint8_t>(revision);
            s.body.clock.time = 1767225600;
        });
        // A new meter in each round, so sent starts empty and the count of two below holds for
        // both.
        RecordingMeter meter(&context, k_tq231_meter);
        ASSERT_TRUE(meter.IsCommandEnabled(23116));
        ASSERT_TRUE(meter.OnCommand(23116));
        EXPECT_EQ(&k_tq231_log_table, g_call.table);
        EXPECT_EQ(wxString("miernik"), g_call.name);
        EXPECT_EQ(groups, g_call.groups) << revision;
        ASSERT_EQ(2u, meter.sent.size());
        EXPECT_EQ(11u, meter.sent[0].code);
        EXPECT_EQ(1846u, meter.sent[0].caption);
        EXPECT_EQ(12u, meter.sent[1].code);
        EXPECT_EQ(1846u, meter.sent[1].caption);
        // The interval on the wire after the memory fill, low byte first.
        ASSERT_LE(4u, meter.sent[1].input.size());
        // The shift binds tighter than the bitwise or, so the bytes 0x2C and 0x01 give 44 | 256 =
        // 300, the interval the substitute dialog set.
        EXPECT_EQ(300, meter.sent[1].input[2] | meter.sent[1].input[3] << 8);
    }
    EXPECT_TRUE(prompt.Messages().empty());
}

TEST_F(MeterLogCommand, Tq246GivesThePresentChannelsAndCancelWritesNothing) {
    Open("TQ246");
    Edit<tq246_status_t>([](tq246_status_t &s) {
        s.body.clock.time = 1767225600;
        // Just three of the fifteen channels, so a command that passed on a full or an empty list
        // would fail the comparison below.
        for (int c : {0, 4, 5}) s.body.values.present[c] = 1;
    });
    RecordingMeter meter(&context, k_tq246_meter);
    g_answer = false;
    EXPECT_FALSE(meter.OnCommand(24609));
    EXPECT_EQ(&k_tq246_log_table, g_call.table);
    std::vector<bool> present(15, false);
    for (int c : {0, 4, 5}) present[static_cast<size_t>(c)] = true;
    EXPECT_EQ(present, g_call.present);
    EXPECT_EQ(8, g_call.groups);
    // The read alone: it has to come before the dialog, and a cancelled dialog must leave the
    // settings in the meter as they are.
    ASSERT_EQ(1u, meter.sent.size());
    EXPECT_EQ(10u, meter.sent[0].code);
}

// The clock check comes first: a clock fault declined reads nothing.
TEST_F(MeterLogCommand, ADeclinedClockFaultStopsBeforeTheRead) {
    Open("TQ251v2");
    Edit<tq251v2_status_t>([](tq251v2_status_t &s) { s.body.flags.flag[TQ251V2_CLOCK_ERROR] = 1; });
    RecordingMeter meter(&context, k_tq251v2_meter);
    // Queued before the command runs, since the question is asked and answered inside OnCommand.
    prompt.AnswerMessage(wxID_NO);
    // An earlier test may have left its call here, and the null table checked below would then
    // prove nothing.
    g_call = {};
    EXPECT_FALSE(meter.OnCommand(25159));
    EXPECT_TRUE(meter.sent.empty());
    EXPECT_EQ(nullptr, g_call.table);
    ASSERT_EQ(1u, prompt.Messages().size());
    // Just the start of the question is compared, so the rest of its wording may change without
    // breaking this test.
    EXPECT_TRUE(prompt.Messages()[0].StartsWith(wxString::FromUTF8("Rejestrator zgłasza błąd ustawień zegara.")));
}

}  // namespace
