/*
 * Turns a model's tables into working commands. A command is matched to its rule by command base
 * plus offset, and the rule runs its own handler or RunRule, which ends in Send. Send and SetClock
 * build their request on the stack and pass it to RunRequest, which therefore has to be done with
 * it on return. The model description is held by reference and must outlive the device.
 */
#include "qvxcwin/devices/framework/CDeviceModel.h"

#include <cstdlib>

#include "qvxcwin/app/CSite.h"
#include "qvxcwin/app/DocTemplates.h"
#include "qvxcwin/controls/Clock.h"
#include "qvxcwin/controls/Prompt.h"
#include "qvxcwin/res/StringTable.h"

namespace {

// Writes the low 32 bits with the lowest byte first, whatever the host's byte order: 0x12345678
// becomes 78 56 34 12. Seconds since 1970 fit until 2106.
void seconds_as_u32(int64_t now, std::vector<uint8_t> &bytes) {
    const auto v = static_cast<uint32_t>(now);
    bytes.resize(4);
    for (size_t i = 0; i < 4; i++) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// The map is loaded here and not in the base constructor, where the virtual GetWindowTable would
// still give the base's null table. Overrides in a class derived from this one are not yet active
// either.
CDeviceModel::CDeviceModel(qvxc_device_t *context, CSite *site, const DeviceModelInfo &model)
    : CDeviceGeneric(context, site), m_model(model) {
    // A model with value windows reads their selection at construction.
    if (m_model.windows != nullptr) LoadWindowMap();
}

CDeviceModel::~CDeviceModel() {
    Workers().CancelAll();
    Workers().JoinAll();
}

const DeviceCommandRow *CDeviceModel::GetCommandTable() { return m_model.commands; }

const DeviceWindowRow *CDeviceModel::GetWindowTable() { return m_model.windows; }

const CommandRule *CDeviceModel::FindRule(int32_t command) const {
    // The first rule with a matching offset wins, so a duplicate further down has no effect.
    for (const CommandRule &rule : m_model.rules)
        if (m_model.command_base + rule.offset == command) return &rule;
    return nullptr;
}

int CDeviceModel::GetCommandState() { return m_model.state != nullptr ? m_model.state(*this) : 0; }

bool CDeviceModel::IsCommandEnabled(int32_t command) {
    if (command == m_model.status_command) return true;
    const CommandRule *rule = FindRule(command);
    if (rule == nullptr) return CDeviceGeneric::IsCommandEnabled(command);
    if (!rule->offline && !IsCommunicating()) return false;
    // A rule for all states never reads the state. For the others a state outside 0 to 31 disables
    // the command, as shifting a 32-bit value that far is undefined. With StateBits({0, 2}) the
    // mask is 5: state 2 tests bit 4 and passes, state 1 tests bit 2 and fails.
    if (rule->states != k_all_states) {
        const int state = GetCommandState();
        if (state < 0 || state > 31 || (rule->states & (1u << state)) == 0) return false;
    }
    return rule->enabled == nullptr || rule->enabled(*this);
}

bool CDeviceModel::OnCommand(int32_t command) {
    if (command == m_model.status_command) {
        wxDocTemplate *doc_template = FindDocTemplate(m_model.status_view);
        if (doc_template == nullptr) return false;
        OpenView(command, doc_template, false);
        return true;
    }
    // The rule's states and further test are not checked here; a caller that depends on them asks
    // IsCommandEnabled first.
    if (const CommandRule *rule = FindRule(command)) return rule->run != nullptr ? rule->run(*this) : RunRule(*rule);
    return CDeviceGeneric::OnCommand(command);
}

bool CDeviceModel::RunRule(const CommandRule &rule) {
    // Applies to offline rules too, so a rule meant to work without a link needs its own run
    // handler.
    if (!CheckCommunication()) return false;
    if (rule.confirm != 0 && !Ask(rule.confirm, rule.confirm_icon, rule.confirm_no_default)) return false;
    std::vector<uint8_t> input;
    if (rule.dialog != nullptr) {
        // The site's background work waits for the dialog.
        const bool ok = RunWithSite([&] { return rule.dialog(*this, input); });
        if (!ok) return false;
    }
    // A rule without a request code returns false even when its dialog was accepted.
    if (rule.request == 0) return false;
    return Send(RequestArgs{rule.request, rule.caption, input.empty() ? nullptr : input.data(),
                            static_cast<uint32_t>(input.size())});
}

bool CDeviceModel::Ask(unsigned id, long icon, bool no_default) {
    return MessageBox(LoadString(id), wxYES_NO | icon | (no_default ? wxNO_DEFAULT : 0)) == wxID_YES;
}

// The constant false lets a handler refuse in one statement, by returning the result of Tell.
bool CDeviceModel::Tell(unsigned id, long icon) {
    MessageBox(LoadString(id), wxOK | icon);
    return false;
}

bool CDeviceModel::Send(const RequestArgs &args) {
    DeviceRequest request{};
    request.code = args.code;
    request.request_size = args.input != nullptr ? args.size : 0;
    // The request only reads its input.
    request.request = const_cast<void *>(args.input);
    request.marshal_request = args.marshal;
    request.answer = args.answer;
    request.answer_size = args.answer != nullptr ? args.answer_size : 0;
    request.unmarshal_answer = args.unmarshal;
    CommandRequest command;
    command.request = &request;
    command.caption = args.caption;
    return RunRequest(command);
}

bool CDeviceModel::EraseThenSend(const RequestArgs &erase, const RequestArgs &write) {
    // An erase that failed (its error shown) leaves the old data: nothing is
    // written over it.
    return Send(erase) && Send(write);
}

int64_t CDeviceModel::ComputerTime() { return GetClock().WallMs() / 1000; }

bool CDeviceModel::ClockDiffers(int64_t device_clock, int64_t limit_s) {
    // A difference equal to the limit is still accepted: with a limit of 60, a device at 1000 and
    // a computer at 1060 agree, while 1061 differs.
    return std::llabs(ClockOffset(device_clock)) > limit_s;
}

bool CDeviceModel::SetClock(int delay_ms) {
    const ClockRule &clock = m_model.clock;
    return SetClock(delay_ms, clock.input != nullptr ? clock.input : seconds_as_u32);
}

bool CDeviceModel::SetClock(int delay_ms, const ClockInput &input) {
    const ClockRule &clock = m_model.clock;
    if (clock.request == 0) return false;
    std::vector<uint8_t> bytes;
    // This first fill gives the request its size and buffer; input_at_send produces the bytes
    // again with the later time.
    input(ComputerTime(), bytes);
    DeviceRequest request{};
    request.code = clock.request;
    request.request_size = static_cast<uint32_t>(bytes.size());
    request.request = bytes.empty() ? nullptr : bytes.data();
    CommandRequest command;
    command.request = &request;
    command.caption = clock.caption;
    command.start_delay_ms = delay_ms;
    // The time leaves with the request, not before the wait: a device that
    // restarts for 6 s would otherwise run 6 s slow.
    command.input_at_send = [input](std::vector<uint8_t> &at_send) { input(ComputerTime(), at_send); };
    return RunRequest(command);
}

bool CDeviceModel::CopyStatusBytes(std::vector<uint8_t> &bytes) {
    qvxc_device_t *context = GetContext();
    // Cleared first, so the caller gets an empty vector, not old bytes, whenever the result is
    // false.
    bytes.clear();
    if (context == nullptr || context->status == nullptr || context->status_marshal == nullptr) return false;
    bbuf_t stream;
    bbuf_zero(&stream);
    // Measuring and writing share one lock, so the record cannot change length between the two
    // marshaller calls.
    int rc = qvxc_device_lock(context);
    if (rc == 0) {
        // The poll thread writes the record: copied whole under the lock.
        const int size = context->status_marshal(&stream, MARSHAL_SIZE, context->status);
        rc = size < 0 ? -1 : bbuf_alloc(&stream, static_cast<uint32_t>(size));
        if (rc == 0) rc = context->status_marshal(&stream, MARSHAL_WRITE, context->status);
        qvxc_device_unlock(context);
    }
    if (rc == 0) bytes.assign(stream.start, stream.start + stream.length);
    bbuf_free(&stream);
    return rc == 0;
}
