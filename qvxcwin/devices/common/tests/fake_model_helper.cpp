/*
 * Supplies a complete made-up device model for tests of the shared windows, commands and log
 * readout. One status record with two channels feeds it all: FakeContext holds the record,
 * FakeStatus copies it out of a device, and the tables for commands, values page, tree and form
 * turn that copy into states, rows and cells. A log readout starts from such a copy, has
 * FakeDevice fill in the samples, and writes them out channel by channel. The record's layout, its
 * marshaller and the loops over two channels have to change together.
 */
#include "qvxcwin/devices/common/tests/fake_model_helper.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qvxcwin/logdata/ReadoutEpisodes.h"
#include "qvxcwin/res/StringTable.h"

int marshal_fake_status(bbuf_t *s, marshal_mode_t mode, fake_status_t *r) {
    // The counts are fields by width: one byte, 3 + 2 x 3 = 9; two bytes, 2 x 2 + 1 = 5; four
    // bytes, 1. A new field must be counted here as well.
    if (mode == MARSHAL_SIZE) return static_cast<int>(marshal_size(9, 5, 1, 0, 0, 0));
    if (mode == MARSHAL_READ) memset(r, 0, sizeof *r);
    marshal_u8(s, mode, &r->valid);
    marshal_u8(s, mode, &r->state);
    marshal_u8(s, mode, &r->counter);
    for (int c = 0; c < 2; c++) {
        marshal_u8(s, mode, &r->kind[c]);
        marshal_s16(s, mode, &r->value[c]);
        marshal_s16(s, mode, &r->low[c]);
        marshal_u8(s, mode, &r->low_on[c]);
        marshal_u8(s, mode, &r->low_now[c]);
    }
    marshal_u16(s, mode, &r->serial);
    marshal_u32(s, mode, &r->first_time);
    return bbuf_error(s);
}

namespace {

using S = fake_status_t;

// ---- Kinds: a temperature in tenths and a humidity ----
constexpr std::array k_kinds{
    ChannelKind{.name = 608, .short_name = "T", .name_group = 1, .descriptor = "x3.1|\xB0" "C|888.8|6|4|f830|157c|7fff|7",
                .lines = true, .decimals = 1, .unit = 1, .gauge_min = -10, .gauge_max = 50, .thresholds = true,
                .threshold_min = -40, .threshold_max = 85, .threshold_message = 641},
    ChannelKind{.name = 609, .short_name = "RH", .name_group = 2, .descriptor = "w3.1|%|888.8|5|4|0000|03e8|7fff|7",
                .decode = UnsignedSample, .decimals = 1, .unit = 4, .gauge_min = 0, .gauge_max = 100,
                .gauge_clamp = true, .thresholds = true, .threshold_min = 0, .threshold_max = 100},
};

// Channels of one kind are told apart by a number within their group, so the name depends on the
// kinds of the whole record, not on this channel alone.
wxString name(const S &s, int ch, bool lower_first) {
    return KindChannelName(k_fake_kinds, s.kind, ch, false, false, lower_first, 617);
}

// ---- Commands ----
constexpr DeviceCommandRow k_commands[] = {
    CommandRow(kFakeStatus, 1058, 268, 0, 1),
    SeparatorRow(0),
    CommandRow(kFakeReadLog, 1927, 263, 1),
    SeparatorRow(1),
    CommandRow(kFakeErase, 1969, 263, 0),
    CommandRow(kFakeClock, 1074, 269, 0),
    EndRow(),
};

bool read_log(CDeviceModel &device) {
    return ReadLogToDocument(device, [&device]() -> std::unique_ptr<LogReadout> {
        const std::optional<S> status = FakeStatus(device);
        if (!status) return nullptr;
        return std::make_unique<FakeReadout>(*status);
    }, false);
}

bool set_clock(CDeviceModel &device) { return device.SetClock(); }

int state_of(CDeviceModel &device) {
    const std::optional<S> status = FakeStatus(device);
    // Without a record the state is 0, which neither the rule for reading the log nor the one with
    // a confirmation lists.
    return status ? status->state : 0;
}

// Reading is listed for states 2 and 3, the confirmed request 6 for state 2 alone, so not while a
// recording runs, which is state 3 in form_cells.
constexpr CommandRule k_rules[] = {
    {.offset = 2, .states = StateBits({2, 3}), .run = read_log},
    {.offset = 3, .states = StateBits({2}), .confirm = 5246, .confirm_no_default = true, .request = 6,
     .caption = 1931},
    {.offset = 4, .run = set_clock},
};

// Gauges 1-2, rows 25-26, the graph 59-60, the serial number row 49.
constexpr DeviceWindowRow k_windows[] = {
    {1, 0, 1}, {2, 0, 1}, {59, 2, 0}, {60, 2, 0}, {25, 1, 1}, {26, 1, 1}, {49, 1, 1}, {0, 0, 0},
};

// ---- The values page ----
ValueChannelCell channel_cell(const S &s, int ch) {
    const ChannelKind *kind = k_fake_kinds.Find(s.kind[ch]);
    if (kind == nullptr) return {};
    return KindChannelCell(*kind, name(s, ch, false),
                           {.raw = s.value[ch], .low = s.low[ch], .low_on = s.low_on[ch] != 0,
                            .low_now = s.low_now[ch] != 0});
}

ValueRowCell row_cell(const S &s, uint32_t id) {
    if (id == 49) return {.text = wxString::Format("nr %u", unsigned{s.serial})};
    return {.no_value = true};
}

// ---- The tree page ----
TreeValue value_of(const S &s, int ch) {
    const ChannelKind *kind = k_fake_kinds.Find(s.kind[ch]);
    return {.text = kind != nullptr ? KindValueText(*kind, s.value[ch]) : wxString(),
            .red = s.low_on[ch] != 0 && s.low_now[ch] != 0};
}

// FakeRecord gives five rows: the serial number, one for each channel, the group, and under it one
// threshold row, as just the second channel has low_on set. The group has no condition of its own
// and stays when no threshold is on.
constexpr TreeRowDef<S> k_tree_rows[] = {
    {0, TreeCaption::kParam, 28, [](const S &s, int) { return TreeValue{wxString::Format("%u", unsigned{s.serial})}; }},
    {0, TreeCaption::kChannel, 0, value_of, [](const S &s, int ch) { return s.kind[ch] != 0; }},
    {0, TreeCaption::kGroup, 36, nullptr, nullptr, false, nullptr, false},
    {1, TreeCaption::kChannelText, 41, [](const S &s, int ch) { return TreeValue{wxString::Format("%d", s.low[ch])}; },
     [](const S &s, int ch) { return s.low_on[ch] != 0; }},
};

// ---- The status form ----
constexpr FormItem k_form[] = {
    {.kind = FormItem::kGroup, .id = kFakeGroupState, .text = "Rejestrator", .columns = 2},
    {.kind = FormItem::kLabel, .text = "Nr seryjny:"},
    {.kind = FormItem::kDisplay, .id = kFakeSerial},
    {.kind = FormItem::kLabel, .text = "Aktualny stan:"},
    {.kind = FormItem::kDisplay, .id = kFakeState},
    {.kind = FormItem::kGroup, .text = "Pomiary", .columns = 2},
    {.kind = FormItem::kLabel, .text = "T1"},
    {.kind = FormItem::kDisplay, .id = kFakeT1, .align = 2, .tooltip = 400, .alarm_tooltip = 401},
    {.kind = FormItem::kLabel, .text = "T2"},
    {.kind = FormItem::kDisplay, .id = kFakeT2, .align = 2, .tooltip = 400, .alarm_tooltip = 401},
};

std::vector<FormCell> form_cells(CDeviceGeneric &device, bool communicating) {
    const std::optional<S> s = FakeStatus(device);
    // The four displays are listed with empty texts rather than left out, so that each is told to
    // go blank.
    if (!s || !communicating) return {{kFakeSerial, "", false}, {kFakeState, "", false}, {kFakeT1, "", false},
                                      {kFakeT2, "", false}};
    std::vector<FormCell> cells = {
        {.id = kFakeGroupState, .text = s->state == 3 ? "Aktualna rejestracja" : "Ostatnia rejestracja"},
        {.id = kFakeSerial, .text = wxString::Format("%u", unsigned{s->serial})},
        {.id = kFakeState, .text = wxString::FromUTF8(s->state == 3 ? "trwa rejestracja" : "rejestracja wyłączona"),
         .colour = s->state == 3 ? wxColour(0, 128, 0) : wxColour(255, 0, 0)},
    };
    for (int ch = 0; ch < 2; ch++) {
        const ChannelKind *kind = k_fake_kinds.Find(s->kind[ch]);
        // The alarm is worked out from value and threshold, not read from low_now: -52 against 0
        // gives one. A test that alters low_now alone can change the tree and the alert, but not
        // this cell.
        cells.push_back({.id = ch == 0 ? kFakeT1 : kFakeT2,
                         .text = kind != nullptr ? KindValueText(*kind, s->value[ch]) : wxString(),
                         .enabled = kind != nullptr,
                         .alarm = s->low_on[ch] != 0 && s->value[ch] < s->low[ch]});
    }
    if (s->low_now[1] != 0) cells.push_back({.id = k_form_alert, .text = "Alarm T2"});
    if (s->state == 4) cells.push_back({.id = k_form_note, .text = "Odczyt 12.5 %"});
    return cells;
}

}  // namespace

const KindTable k_fake_kinds{k_kinds};

const DeviceModelInfo k_fake_model{
    .command_base = kFakeBase,
    .commands = k_commands,
    .status_command = kFakeStatus,
    .status_view = "CViewTQ224Data",
    .rules = k_rules,
    .windows = k_windows,
    .state = state_of,
    .clock = {.request = 4},
};

std::optional<fake_status_t> FakeStatus(CDeviceGeneric &device) {
    auto *model = dynamic_cast<CDeviceModel *>(&device);
    return model != nullptr ? model->CopyStatusAs(marshal_fake_status) : std::nullopt;
}

// The layout key keeps the counter in the low eight bits and validity in bit 8: counter 1 in a
// valid record gives 0x101. Raising the counter is enough to get a new key.
const StatusValuesTable<fake_status_t> k_fake_values{
    .copy = FakeStatus,
    .layout_key = [](const S &s) -> uint32_t { return s.counter | (s.valid ? 0x100u : 0u); },
    .has_channel = [](const S &s, int ch) { return s.kind[ch] != 0; },
    .channel = channel_cell,
    .row = row_cell,
    // A record of state 4 tells more on the state line.
    .note = [](const S &s) { return s.state == 4 ? wxString("Odczyt 12.5 %") : wxString(); },
};

const ValuePageTable k_fake_page{.graph_first = 59, .graph_last = 60, .channels = 2, .channel_rows = 2};

const StatusTreeTable<fake_status_t> k_fake_tree{
    .rows = k_tree_rows,
    .channels = 2,
    .channel_name = name,
    .valid = [](const S &s) { return s.valid != 0; },
};

const FormWindow k_fake_form{.layout = k_form, .cells = form_cells, .caption = 76};

const SheetWindow<fake_status_t> k_fake_sheet{
    .values = k_fake_values, .page = k_fake_page, .tree = k_fake_tree, .copy = FakeStatus};

unsigned FakeReadout::EmptyMessage() const { return m_status.state >= 2 ? 0 : 5296; }

std::string FakeReadout::DocumentName() const { return "Fake nr " + std::to_string(m_status.serial); }

std::string FakeReadout::FileName() const { return ReadoutFileName("FAKE", m_status.serial, m_status.first_time); }

DeviceRequest FakeReadout::Request(bool) {
    DeviceRequest request{};
    request.code = 5;
    // The size is that of the vector object, not of its samples: the answer is a pointer to the
    // vector, which FakeDevice::Execute casts back and assigns. The readout must therefore outlive
    // the request, and both sides must name the same element type.
    request.answer_size = sizeof m_answer;
    request.answer = &m_answer;
    return request;
}

void FakeReadout::WriteRecords(CLogData &log) {
    for (int ch = 0; ch < 2; ch++) {
        const ChannelKind *kind = k_fake_kinds.Find(m_status.kind[ch]);
        if (kind == nullptr) continue;
        ReadoutChannelSetup setup;
        setup.series = "T" + std::to_string(ch + 1);
        setup.descriptor = kind->descriptor;
        setup.thresholds = {m_status.low_on[ch] != 0, KindLevel(*kind, m_status.low[ch]), false, 0};
        setup.low_name = setup.series + " - alarm dolny";
        setup.high_name = setup.series + " - alarm g\xF3rny";
        setup.gap_name = setup.series + " - brak danych";
        // Reads the level put into thresholds above, so it has to follow that line; a level of
        // -125 gives "< -12.5".
        setup.low_text = KindThresholdText(*kind, true, setup.thresholds.low);
        setup.lines = kind->lines;
        // The cast keeps the bit pattern of a negative threshold: -5 becomes 65531.
        setup.low_line = static_cast<uint16_t>(setup.thresholds.low);
        // The setup is moved away here, so everything in it must be set before.
        ReadoutChannel channel(std::move(setup), 60);
        for (const FakeSample &sample : m_answer) {
            // The sample goes in as bare 16 bits, -52 as 65484, and the kind's decoder settles
            // whether they carry a sign.
            const ChannelSample v = kind->decode(static_cast<uint16_t>(sample.value[ch]));
            channel.Sample(log, sample.time, v.cell, v.value, v.bad);
        }
        channel.Finish();
        channel.WriteEpisodes(log);
    }
}

void FakeReadout::WriteHeader(CLogData &log) {
    log.WriteText("type", "%s", "FAKE");
    log.WriteText("sn", "%u", unsigned{m_status.serial});
}

FakeContext::FakeContext() {
    qvxc_device_open(&context, 1, "fake", "FAKE", "1");
    // Zeroed, so until Set is called the record is not valid and its state is 0. The size and
    // marshaller below must name the same struct.
    context.status = calloc(1, sizeof(fake_status_t));
    context.status_size = sizeof(fake_status_t);
    context.status_marshal = Marshaller(marshal_fake_status);
    Link(0);
}

FakeContext::~FakeContext() { qvxc_device_close(&context); }

// The record is replaced whole under the context's lock, so a reader that takes the same lock
// cannot meet a half-written one.
void FakeContext::Set(const fake_status_t &status) {
    qvxc_device_lock(&context);
    *static_cast<fake_status_t *>(context.status) = status;
    qvxc_device_unlock(&context);
}

void FakeContext::Link(int32_t state) {
    qvxc_device_lock(&context);
    context.link_state = state;
    qvxc_device_unlock(&context);
}

bool FakeDevice::Execute(DeviceRequest *request) {
    // Noted before the failure check, so a refused request is in the list too.
    sent.push_back(request->code);
    if (fail) return false;
    if (request->code == 5) *static_cast<std::vector<FakeSample> *>(request->answer) = samples;
    return true;
}

// Goes straight to Execute, so sent and fail cover commands as well.
bool FakeDevice::RunRequest(const CommandRequest &command) { return Execute(command.request); }

// The second channel is in alarm: -52, shown as -5.2, lies under its threshold of 0, and low_now
// is set by hand to agree. The first, at 215, has its threshold off.
fake_status_t FakeRecord() {
    fake_status_t s{};
    s.valid = 1;
    s.state = 2;
    s.counter = 1;
    s.kind[0] = 1;
    s.kind[1] = 1;
    s.value[0] = 215;
    s.value[1] = -52;
    s.low[1] = 0;
    s.low_on[1] = 1;
    s.low_now[1] = 1;
    s.serial = 4711;
    s.first_time = 1000;
    return s;
}
