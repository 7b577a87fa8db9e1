// A second model made only of the layer's tables, to prove the layer: a
// status record of two channels, its kinds, command rules, value and tree
// tables, a status form, and a read-out of a small answer. It has no
// window code of its own; the tests open its windows through the shared
// ones. The device stands in for the server: its requests are answered
// here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/framework/CViewDeviceForm.h"
#include "qvxcwin/devices/common/ChannelKinds.h"
#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/devices/common/DeviceSheet.h"
#include "qvxcwin/devices/common/StatusTree.h"
#include "qvxcwin/devices/common/StatusValues.h"

// The record as the server would send it.
struct fake_status_t {
    uint8_t valid;
    uint8_t state;  // 1 off, 2 stopped with data, 3 recording
    uint8_t counter;
    uint8_t kind[2];
    int16_t value[2];
    int16_t low[2];
    uint8_t low_on[2];
    uint8_t low_now[2];
    uint16_t serial;
    uint32_t first_time;
};
int marshal_fake_status(bbuf_t *s, marshal_mode_t mode, fake_status_t *r);

enum FakeCommand : int32_t {
    kFakeBase = 77000,
    kFakeStatus = kFakeBase + 1,
    kFakeReadLog = kFakeBase + 2,
    kFakeErase = kFakeBase + 3,
    kFakeClock = kFakeBase + 4,
};

extern const KindTable k_fake_kinds;
extern const DeviceModelInfo k_fake_model;
extern const StatusValuesTable<fake_status_t> k_fake_values;
extern const ValuePageTable k_fake_page;
extern const StatusTreeTable<fake_status_t> k_fake_tree;
extern const FormWindow k_fake_form;
extern const SheetWindow<fake_status_t> k_fake_sheet;
// Form controls.
enum FakeControl { kFakeGroupState = 10, kFakeSerial = 11, kFakeState = 12, kFakeT1 = 13, kFakeT2 = 14 };

std::optional<fake_status_t> FakeStatus(CDeviceGeneric &device);

// One sample of the log answer.
struct FakeSample {
    uint32_t time;
    int16_t value[2];
};

// The read-out of request 5: an answer of samples.
class FakeReadout : public LogReadout {
public:
    explicit FakeReadout(const fake_status_t &status) : m_status(status) {}
    unsigned EmptyMessage() const override;
    std::string DocumentName() const override;
    std::string FileName() const override;
    DeviceRequest Request(bool emergency) override;
    void WriteRecords(CLogData &log) override;
    void WriteHeader(CLogData &log) override;

private:
    fake_status_t m_status;
    std::vector<FakeSample> m_answer;
};

// Opens a context with a fake record of its own.
class FakeContext {
public:
    FakeContext();
    ~FakeContext();
    void Set(const fake_status_t &status);
    void Link(int32_t state);
    qvxc_device_t context{};
};

// The model row, with the server's answers: each request is recorded and
// answered from the samples.
class FakeDevice : public CDeviceModel {
public:
    explicit FakeDevice(qvxc_device_t *context) : CDeviceModel(context, nullptr, k_fake_model) {}
    bool Execute(DeviceRequest *request) override;
    bool RunRequest(const CommandRequest &command) override;
    std::vector<uint32_t> sent;
    std::vector<FakeSample> samples;
    bool fail = false;
};

// A record of two temperatures, T2 below its low threshold now.
fake_status_t FakeRecord();
