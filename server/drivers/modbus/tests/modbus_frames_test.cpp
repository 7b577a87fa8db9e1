// Answers that no well-behaved slave sends: a scripted device replies to
// each request with the next prepared frame.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/err.h"
#include "server/drivers/modbus/modbus_client.h"
#include "sim/sim_line.h"
#include "sim/tests/sim_channel.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Frame with its CRC appended as the line carries it.
Bytes WithCrc(Bytes frame) {
    const uint16_t crc = modbus_crc16(frame.data(), static_cast<uint32_t>(frame.size()));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    frame.push_back(static_cast<uint8_t>(crc));
    return frame;
}

class Scripted : public SimDevice {
public:
    // Answers once request_size bytes have come in.
    void Expect(size_t request_size, std::deque<Bytes> answers) {
        std::lock_guard<std::mutex> guard(mutex_);
        request_size_ = request_size;
        answers_ = std::move(answers);
    }
    void OnReceive(SimLine &line, const uint8_t *data, size_t size) override {
        std::lock_guard<std::mutex> guard(mutex_);
        got_.insert(got_.end(), data, data + size);
        while (request_size_ != 0 && got_.size() >= request_size_) {
            requests_.emplace_back(got_.begin(), got_.begin() + static_cast<long>(request_size_));
            got_.erase(got_.begin(), got_.begin() + static_cast<long>(request_size_));
            if (!answers_.empty()) {
                line.Send(answers_.front().data(), answers_.front().size());
                answers_.pop_front();
            }
        }
    }
    std::vector<Bytes> Requests() {
        std::lock_guard<std::mutex> guard(mutex_);
        return requests_;
    }

private:
    std::mutex mutex_;
    size_t request_size_ = 0;
    std::deque<Bytes> answers_;
    Bytes got_;
    std::vector<Bytes> requests_;
};

class ModbusFrames : public SimChannelTest {
protected:
    void SetUp() override {
        SimChannelTest::SetUp();
        if (HasFatalFailure()) return;
        CreateChannel(&device_);
        if (HasFatalFailure()) return;
        modbus_open_t open = {&channel_, path_.c_str(), 1, nullptr};
        ASSERT_EQ(0, modbus_open(&client_, &open));
        ASSERT_EQ(0, comm_open(&channel_, path_.c_str(), false));
        client_.timeout_ms = 200;
        client_.pause_ms = 1;
    }
    int ReadOne() {
        modbus_block_t block = {};
        block.first = 0x0102;
        block.count = 1;
        return modbus_read_block(&client_, 4, &block);
    }
    Scripted device_;
    modbus_client_t client_ = {};
};

TEST_F(ModbusFrames, RequestCarriesAddressFunctionDataAndCrcLowFirst) {
    device_.Expect(8, {WithCrc({1, 4, 2, 0x12, 0x34})});
    ASSERT_EQ(0, ReadOne());
    ASSERT_EQ(1u, device_.Requests().size());
    EXPECT_EQ(WithCrc({1, 4, 0x01, 0x02, 0x00, 0x01}), device_.Requests()[0]);
    device_.Expect(8, {WithCrc({1, 3, 2, 0, 0})});
    modbus_block_t block = {};
    block.count = 1;
    ASSERT_EQ(0, modbus_read_block(&client_, 3, &block));
    EXPECT_EQ((Bytes{1, 3, 0, 0, 0, 1, 0x84, 0x0A}), device_.Requests()[1]);
}

TEST_F(ModbusFrames, BadAnswersAreRetriedAndEndIn13OrException) {
    struct Case {
        const char *what;
        Bytes answer;
        int result;
    } cases[] = {
        {"other unit", WithCrc({2, 4, 2, 0, 1}), ERR_INVALID_DATA},
        {"other function", WithCrc({1, 3, 2, 0, 1}), ERR_INVALID_DATA},
        {"exception of another function", WithCrc({1, 0x83, 2}), ERR_INVALID_DATA},
        {"exception", WithCrc({1, 0x84, 2}), ERR_DEVICE_EXCEPTION},
        {"count of 4 for one register", WithCrc({1, 4, 4, 0, 1, 0, 2}), ERR_INVALID_DATA},
    };
    for (const Case &c : cases) {
        device_.Expect(8, {c.answer, c.answer, c.answer});
        const size_t before = device_.Requests().size();
        EXPECT_EQ(c.result, ReadOne()) << c.what;
        EXPECT_EQ(before + 3, device_.Requests().size()) << c.what;
    }
}

TEST_F(ModbusFrames, ByteCountOf252EndsReceptionAt13) {
    // Only address, function and count come: waiting for more would end
    // in a time-out, so 13 shows that reception stopped at the count.
    Bytes head = {1, 4, 252};
    device_.Expect(8, {head, head, head});
    EXPECT_EQ(ERR_INVALID_DATA, ReadOne());
    EXPECT_EQ(3u, device_.Requests().size());
}

TEST_F(ModbusFrames, FileRecordBytesAreTakenUnchanged) {
    Bytes answer = {1, 20, 130, 129, 6};
    for (int k = 0; k < 128; ++k) answer.push_back(static_cast<uint8_t>(k * 3));
    device_.Expect(12, {WithCrc(answer)});
    modbus_file_record_t record = {};
    record.file = 508;
    record.length = 64;
    modbus_file_record_t out = {};
    modbus_control_t control = {MODBUS_CTL_READ_FILE_RECORD, &record, &out};
    ASSERT_EQ(0, modbus_control(&client_, &control));
    EXPECT_EQ(508, out.file);
    EXPECT_EQ(64, out.length);
    for (int k = 0; k < 128; ++k) ASSERT_EQ(static_cast<uint8_t>(k * 3), out.bytes[k]);
    EXPECT_EQ(WithCrc({1, 20, 7, 6, 0x01, 0xFC, 0, 0, 0, 64}), device_.Requests()[0]);
    record.length = MODBUS_FILE_RECORD_MAX + 1;
    EXPECT_EQ(ERR_INVALID_PARAMETER, modbus_read_file_record(&client_, &record));
}

Bytes Identification(const std::string &a, const std::string &b, const std::string &c,
                     uint8_t level = 0x01) {
    Bytes frame = {1, 43, 0x0E, 0x01, level, 0, 0, 3};
    uint8_t id = 0;
    for (const std::string *text : {&a, &b, &c}) {
        frame.push_back(id++);
        frame.push_back(static_cast<uint8_t>(text->size()));
        frame.insert(frame.end(), text->begin(), text->end());
    }
    return WithCrc(frame);
}

TEST_F(ModbusFrames, DeviceIdentificationEndsWithSilence) {
    device_.Expect(7, {Identification("QELTRO", "TQ-212", "1.0.4", 0x81)});
    modbus_device_id_t id;
    memset(&id, 0x55, sizeof id);
    modbus_control_t control = {MODBUS_CTL_DEVICE_ID, nullptr, &id};
    ASSERT_EQ(0, modbus_control(&client_, &control));
    EXPECT_STREQ("QELTRO", id.vendor);
    EXPECT_STREQ("TQ-212", id.product);
    EXPECT_STREQ("1.0.4", id.revision);
    EXPECT_EQ(WithCrc({1, 43, 0x0E, 0x01, 0x00}), device_.Requests()[0]);
}

TEST_F(ModbusFrames, DeviceIdentificationOfAnotherShapeIs13) {
    Bytes wrong_level = Identification("A", "B", "C", 0x04);
    Bytes two_objects = WithCrc({1, 43, 0x0E, 0x01, 0x01, 0, 0, 2, 0, 1, 'A', 1, 1, 'B'});
    Bytes object_ids = WithCrc({1, 43, 0x0E, 0x01, 0x01, 0, 0, 3, 0, 1, 'A', 2, 1, 'B', 1, 1, 'C'});
    Bytes cut = WithCrc({1, 43, 0x0E, 0x01, 0x01, 0, 0, 3, 0, 1, 'A', 1, 9, 'B'});
    int index = 0;
    for (const Bytes &answer : {wrong_level, two_objects, object_ids, cut}) {
        device_.Expect(7, {answer});
        modbus_device_id_t id = {};
        EXPECT_EQ(ERR_INVALID_DATA, modbus_read_device_id(&client_, &id)) << index++;
    }
    // Texts longer than the limits make a frame longer than any answer.
    device_.Expect(7, {Identification(std::string(120, 'a'), std::string(120, 'b'), "c")});
    client_.attempts = 1;
    client_.pause_ms = 50;
    modbus_device_id_t id = {};
    EXPECT_EQ(ERR_INVALID_DATA, modbus_read_device_id(&client_, &id));
}

TEST_F(ModbusFrames, FrameCollectedUntilSilenceStopsAt256Bytes) {
    Bytes chatter(300, 0x5A);
    chatter[0] = 1;
    chatter[1] = 43;
    device_.Expect(7, {chatter});
    client_.attempts = 1;
    client_.pause_ms = 50;  // the rest of the chatter arrives before the purge
    modbus_device_id_t id = {};
    EXPECT_EQ(ERR_INVALID_DATA, modbus_read_device_id(&client_, &id));
    // The purge dropped the rest: the next exchange is clean.
    device_.Expect(7, {Identification("x", "y", "z")});
    EXPECT_EQ(0, modbus_read_device_id(&client_, &id));
    EXPECT_STREQ("z", id.revision);
}

TEST_F(ModbusFrames, TooShortFrameBeforeSilenceTimesOut) {
    Bytes three = {1, 43, 0x0E};
    device_.Expect(7, {three});
    client_.attempts = 1;
    modbus_device_id_t id = {};
    EXPECT_EQ(ERR_TIMEOUT, modbus_read_device_id(&client_, &id));
}

}  // namespace
