// The base of every device model: its tables (commands, command rules,
// value windows, clock request) and the pieces every model's commands are
// made of. A model without behaviour of its own is a DeviceModelInfo
// registered on this class (MakeModel); a family class derives from it and
// adds only what is truly its own.
//
// A command of the rule table is enabled while the device communicates (or
// always, for an offline rule), in the states the rule names and when its
// further test holds; it runs its own handler, or the shared skeleton:
// the link check, the confirmation, then the request behind the progress
// dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <wx/defs.h>

#include "common/bbuf.h"
#include "common/marshal.h"
#include "qvxcwin/devices/framework/CDeviceGeneric.h"

class CDeviceModel;

// The model's command states (a memory state) a rule is enabled in, as
// bits 1 << state.
constexpr uint32_t k_all_states = ~0u;
constexpr uint32_t StateBits(std::initializer_list<int> states) {
    uint32_t bits = 0;
    for (int s : states) bits |= 1u << s;
    return bits;
}

struct CommandRule {
    int32_t offset;  // from the model's command base
    uint32_t states = k_all_states;
    bool offline = false;  // enabled without communication too
    bool (*enabled)(CDeviceModel &device) = nullptr;  // a further test
    bool (*run)(CDeviceModel &device) = nullptr;      // the model's own handler
    // The skeleton when run is null: the question (0: none), the model's
    // dialog that fills the request's input (null: a request without data;
    // false: cancelled), then the request under its progress caption.
    unsigned confirm = 0;
    long confirm_icon = wxICON_QUESTION;
    bool confirm_no_default = false;
    bool (*dialog)(CDeviceModel &device, std::vector<uint8_t> &input) = nullptr;
    uint32_t request = 0;
    unsigned caption = 0;
};

// The clock request: the time goes with the request when it is sent, not
// when it was asked for (a request may wait for an earlier one).
struct ClockRule {
    uint32_t request = 0;  // 0: the model sets no clock
    unsigned caption = 1096;  // "Ustawianie czasu ..."
    // The request's input for the computer's time in seconds since 1970;
    // null: those seconds as 32 bits.
    void (*input)(int64_t now, std::vector<uint8_t> &bytes) = nullptr;
};

struct DeviceModelInfo {
    int32_t command_base = 0;
    const DeviceCommandRow *commands = nullptr;
    int32_t status_command = 0;
    const char *status_view = nullptr;  // view class of the Status window's template
    std::span<const CommandRule> rules{};
    const DeviceWindowRow *windows = nullptr;
    // The command state of the live status (null: always 0).
    int (*state)(CDeviceModel &device) = nullptr;
    ClockRule clock{};
};

// One request of a command: code, caption, its input record and the
// record its answer goes into.
struct RequestArgs {
    uint32_t code = 0;
    unsigned caption = 0;
    const void *input = nullptr;
    uint32_t size = 0;
    qvxc_marshal_fn marshal = nullptr;
    // The answer's record and its marshaller (null: no answer).
    void *answer = nullptr;
    uint32_t answer_size = 0;
    qvxc_marshal_fn unmarshal = nullptr;
};

// A member function of a model class as a rule's test or handler.
template <typename T>
struct MemberClassOf;
template <typename C, typename R>
struct MemberClassOf<R (C::*)()> {
    using type = C;
};
template <typename C, typename R>
struct MemberClassOf<R (C::*)() const> {
    using type = C;
};
template <auto Method>
bool Call(CDeviceModel &device) {
    using Class = typename MemberClassOf<decltype(Method)>::type;
    return (static_cast<Class &>(device).*Method)();
}
template <auto Method>
bool CallNot(CDeviceModel &device) {
    return !Call<Method>(device);
}

// A marshaller of a typed record as the client library takes it.
template <typename T>
qvxc_marshal_fn Marshaller(int (*fn)(bbuf_t *, marshal_mode_t, T *)) {
    return reinterpret_cast<qvxc_marshal_fn>(fn);
}

class CDeviceModel : public CDeviceGeneric {
public:
    CDeviceModel(qvxc_device_t *context, CSite *site, const DeviceModelInfo &model);
    // Its workers end first: their jobs may use what the model holds.
    ~CDeviceModel() override;

    const DeviceCommandRow *GetCommandTable() override;
    const DeviceWindowRow *GetWindowTable() override;
    bool IsCommandEnabled(int32_t command) override;
    bool OnCommand(int32_t command) override;

    const DeviceModelInfo &Model() const { return m_model; }
    // The rule of a command of the model's block, or null.
    const CommandRule *FindRule(int32_t command) const;
    // The command state of the live status record.
    virtual int GetCommandState();
    // The skeleton of a rule without a handler of its own: the link check,
    // the question, the dialog (with the site held), the request.
    bool RunRule(const CommandRule &rule);

    // Message boxes: a question (true on Yes) and a refusal (always false).
    bool Ask(unsigned id, long icon, bool no_default = false);
    bool Tell(unsigned id, long icon = wxICON_ERROR);
    // One request behind the progress dialog; true when it succeeded (a
    // failure has been shown).
    bool Send(const RequestArgs &request);
    bool Send(uint32_t code, unsigned caption) { return Send(RequestArgs{code, caption}); }
    template <typename T>
    bool SendRecord(uint32_t code, unsigned caption, T &record, int (*marshal)(bbuf_t *, marshal_mode_t, T *)) {
        return Send(RequestArgs{code, caption, &record, sizeof record, Marshaller(marshal)});
    }
    // A request whose answer is read into the record; the record is left
    // as it was unless the request succeeded.
    template <typename T>
    bool ReceiveRecord(uint32_t code, unsigned caption, T &record, int (*marshal)(bbuf_t *, marshal_mode_t, T *)) {
        T answer{};
        if (!Send(RequestArgs{.code = code, .caption = caption, .answer = &answer, .answer_size = sizeof answer,
                              .unmarshal = Marshaller(marshal)}))
            return false;
        record = answer;
        return true;
    }
    // Erase before write: the erase, and only once it succeeded the write.
    bool EraseThenSend(const RequestArgs &erase, const RequestArgs &write);
    // The model's clock request, with the computer's time as it is sent,
    // after delay_ms.
    bool SetClock(int delay_ms = 0);
    // The same with the model's own input for the computer's time (a
    // record with more than the time in it).
    using ClockInput = std::function<void(int64_t now, std::vector<uint8_t> &bytes)>;
    bool SetClock(int delay_ms, const ClockInput &input);
    // Seconds since 1970 on the computer, and the computer's lead over a
    // device clock; whether that lead is beyond limit_s either way.
    static int64_t ComputerTime();
    static int64_t ClockOffset(int64_t device_clock) { return ComputerTime() - device_clock; }
    static bool ClockDiffers(int64_t device_clock, int64_t limit_s);

    // The live status record as its marshaller writes it, copied whole
    // under the device lock; false without a record.
    bool CopyStatusBytes(std::vector<uint8_t> &bytes);
    // The same read into the model's record type.
    template <typename T>
    std::optional<T> CopyStatusAs(int (*marshal)(bbuf_t *, marshal_mode_t, T *)) {
        std::vector<uint8_t> bytes;
        if (!CopyStatusBytes(bytes)) return std::nullopt;
        T record{};
        bbuf_t stream;
        bbuf_zero(&stream);
        int rc = bbuf_set(&stream, bytes.data(), static_cast<uint32_t>(bytes.size()));
        if (rc == 0) {
            bbuf_rewind(&stream);
            rc = marshal(&stream, MARSHAL_READ, &record);
        }
        bbuf_free(&stream);
        if (rc != 0) return std::nullopt;
        return record;
    }

private:
    const DeviceModelInfo &m_model;
};

// The factory's maker of a model row (and of a family class over it).
template <const DeviceModelInfo &Info, typename Class = CDeviceModel>
CDeviceGeneric *MakeModel(qvxc_device_t *context, CSite *site) {
    return new Class(context, site, Info);
}
