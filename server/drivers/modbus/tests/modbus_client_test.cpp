// The Modbus client against libmodbus serving registers on the device end
// of a pseudo-terminal.
#include <gtest/gtest.h>

#include <modbus.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/err.h"
#include "server/drivers/modbus/modbus_client.h"
#include "sim/sim_line.h"

namespace {

// A libmodbus RTU slave (address 1) behind the line: the line's bytes go to
// libmodbus through a socket pair and its replies come back through the
// line, so the line's faults apply to them.
class LibmodbusSlave : public SimDevice {
public:
    // libmodbus never opens /dev/null: modbus_set_socket gives it one end of the socket pair, and
    // the other end carries the line's bytes. The threads start last because Serve needs ctx_ and
    // map_ ready.
    explicit LibmodbusSlave(SimLine &line) : line_(line) {
        EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds_));
        ctx_ = modbus_new_rtu("/dev/null", 19200, 'N', 8, 1);
        modbus_set_slave(ctx_, 1);
        modbus_set_socket(ctx_, fds_[1]);
        // 32 coils, no discrete inputs, 200 holding and 200 input registers. The register tables
        // start at 0x2000 and 0x1000, so a read from the wrong table or address shows in the
        // value.
        map_ = modbus_mapping_new(32, 0, 200, 200);
        for (int i = 0; i < 200; ++i) {
            map_->tab_input_registers[i] = static_cast<uint16_t>(0x1000 + i);
            map_->tab_registers[i] = static_cast<uint16_t>(0x2000 + i);
        }
        server_ = std::thread([this] { Serve(); });
        pump_ = std::thread([this] { Pump(); });
    }
    // The shutdown comes first because it wakes both threads: modbus_receive and read see the end
    // of the stream and return. Only after the joins may the descriptors, map and context go.
    ~LibmodbusSlave() override {
        shutdown(fds_[0], SHUT_RDWR);
        server_.join();
        pump_.join();
        close(fds_[0]);
        close(fds_[1]);
        modbus_mapping_free(map_);
        modbus_free(ctx_);
    }
    void OnReceive(SimLine &, const uint8_t *data, size_t size) override {
        ssize_t n = write(fds_[0], data, size);
        (void)n;
    }
    modbus_mapping_t *Map() { return map_; }
    int Requests() const { return requests_; }
    // Runs on the slave's thread before it answers request n (1-based).
    std::function<void(int)> before_reply;

private:
    // Bad CRC and bad data only cost one frame; any other error, such as the shut socket at the
    // end, ends the thread. A result of 0 is a frame for another slave and gets no answer.
    void Serve() {
        uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        for (;;) {
            int rc = modbus_receive(ctx_, query);
            if (rc > 0) {
                // Counted before the reply, so refused requests count as well. The hook also runs
                // before the reply, so faults it sets apply to this very answer.
                int n = ++requests_;
                if (before_reply) before_reply(n);
                modbus_reply(ctx_, query, rc, map_);
            } else if (rc == -1 && errno != EMBBADCRC && errno != EMBBADDATA) {
                return;
            }
        }
    }
    // Runs on its own thread and returns once the socket is shut down, which lets the destructor
    // join it.
    void Pump() {
        uint8_t buf[512];
        for (;;) {
            ssize_t n = read(fds_[0], buf, sizeof buf);
            if (n <= 0) return;
            line_.Send(buf, static_cast<size_t>(n));
        }
    }
    SimLine &line_;
    int fds_[2] = {-1, -1};
    modbus_t *ctx_ = nullptr;
    modbus_mapping_t *map_ = nullptr;
    std::atomic<int> requests_{0};
    std::thread server_;
    std::thread pump_;
};

class ModbusClient : public ::testing::Test {
protected:
    // Opening the client between comm_create and comm_open puts its serial defaults on the channel
    // before the port is opened. The slave must exist before line_.Start, which is given its
    // pointer.
    void SetUp() override {
        // A reply still on its way when the slave goes away must not end the run.
        signal(SIGPIPE, SIG_IGN);
        comm_registry_init();
        ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
        comm_zero(&channel_);
        ASSERT_EQ(0, line_.Open());
        slave_ = new LibmodbusSlave(line_);
        ASSERT_EQ(0, line_.Start(slave_));
        path_ = line_.ChannelPath();
        ASSERT_EQ(0, comm_create(&channel_, path_.c_str()));
        ASSERT_EQ(0, modbus_call(&client_, MODBUS_OP_CREATE, nullptr));
        modbus_open_t open = {&channel_, path_.c_str(), 1, nullptr};
        ASSERT_EQ(0, modbus_call(&client_, MODBUS_OP_OPEN, &open));
        ASSERT_EQ(0, comm_open(&channel_, path_.c_str(), false));
        // Short waits keep the retry paths quick; the loop is the same.
        client_->timeout_ms = 300;
        client_->pause_ms = 10;
    }
    // line_.Stop comes before the delete because the line was given a pointer to the slave. The
    // slave's pump thread may use line_ until the destructor joins it, so line_ has to outlive the
    // slave.
    void TearDown() override {
        EXPECT_EQ(0, modbus_call(&client_, MODBUS_OP_CLOSE, nullptr));
        EXPECT_EQ(0, modbus_call(&client_, MODBUS_OP_DESTROY, nullptr));
        EXPECT_EQ(nullptr, client_);
        comm_close(&channel_);
        comm_destroy(&channel_);
        line_.Stop();
        delete slave_;
        comm_registry_free();
    }
    SimLine line_;
    LibmodbusSlave *slave_ = nullptr;
    comm_channel_t channel_;
    std::string path_;
    modbus_client_t *client_ = nullptr;
};

TEST(ModbusCrc, ReferenceFrame) {
    const uint8_t frame[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
    // Sent 0x84 then 0x0A: the first byte on the line is the high byte here.
    EXPECT_EQ(0x840A, modbus_crc16(frame, sizeof frame));
}

TEST(ModbusCall, OperationsAndControlsNotOfferedGive50) {
    // modbus_call refuses the unknown operation before it touches the null client.
    modbus_client_t *client = nullptr;
    EXPECT_EQ(ERR_NOT_SUPPORTED, modbus_call(&client, 9, nullptr));
    ASSERT_EQ(0, modbus_call(&client, MODBUS_OP_CREATE, nullptr));
    ASSERT_NE(nullptr, client);
    EXPECT_EQ(0, client->attempts);  // zero-filled until opened
    modbus_control_t control = {7, nullptr, nullptr};
    EXPECT_EQ(ERR_NOT_SUPPORTED, modbus_call(&client, MODBUS_OP_CONTROL, &control));
    // Without a port or the serial: prefix modbus_open asks for no line settings and still fills
    // in the defaults.
    modbus_open_t open = {nullptr, "usb:x", 5, nullptr};
    EXPECT_EQ(0, modbus_call(&client, MODBUS_OP_OPEN, &open));
    EXPECT_EQ(5, client->unit);
    EXPECT_EQ(3u, client->attempts);
    EXPECT_EQ(1000u, client->timeout_ms);
    EXPECT_EQ(1000u, client->pause_ms);
    uint32_t override_ms = 5000;
    control = {MODBUS_CTL_TIMEOUT, &override_ms, nullptr};
    EXPECT_EQ(0, modbus_call(&client, MODBUS_OP_CONTROL, &control));
    EXPECT_EQ(5000u, client->timeout_override_ms);
    EXPECT_EQ(0, modbus_call(&client, MODBUS_OP_DESTROY, nullptr));
    EXPECT_EQ(nullptr, client);
    // A repeated destroy succeeds too, since the first one cleared the handle.
    EXPECT_EQ(0, modbus_call(&client, MODBUS_OP_DESTROY, nullptr));
}

// The values are the channel's own codes: data_bits 3 stands for eight and stop_bits 0 for one.
TEST_F(ModbusClient, OpenAsksSerialDefaultsOf19200EightNoneOne) {
    auto *serial = static_cast<comm_serial_t *>(channel_.context);
    ASSERT_TRUE(serial->defaults_set);
    EXPECT_EQ(19200u, serial->defaults.baud);
    EXPECT_EQ(3, serial->defaults.data_bits);
    EXPECT_EQ(0, serial->defaults.parity);
    EXPECT_EQ(0, serial->defaults.stop_bits);
    EXPECT_EQ(1, serial->defaults.flow);
}

TEST_F(ModbusClient, ReadsBlocksOfBothTablesUpTo125) {
    modbus_block_t block = {};
    block.first = 3;
    // The largest block allowed: 251 data bytes, covering registers 3 to 127.
    block.count = 125;
    ASSERT_EQ(0, modbus_read_block(client_, 4, &block));
    for (int k = 0; k < 125; ++k) ASSERT_EQ(0x1003 + k, block.values[k]) << k;
    block.first = 70;
    block.count = 1;
    ASSERT_EQ(0, modbus_read_block(client_, 3, &block));
    EXPECT_EQ(0x2000 + 70, block.values[0]);
    EXPECT_EQ(2, slave_->Requests());
    // Out-of-range counts never reach the line.
    for (uint16_t count : {0, 126}) {
        block.count = count;
        EXPECT_EQ(ERR_INVALID_PARAMETER, modbus_read_block(client_, 4, &block));
    }
    EXPECT_EQ(2, slave_->Requests());
}

TEST_F(ModbusClient, TypedValuesThroughControl) {
    uint16_t *in = slave_->Map()->tab_input_registers;
    in[10] = 0x12F0;                     // u8 0xF0, s8 -16
    in[11] = 0xFFFE;                     // s16 -2
    in[20] = 0xFFFF; in[21] = 0xFFFD;    // s32 -3 (high word first)
    in[22] = 0x0001; in[23] = 0x0002;    // u32 0x00010002
    in[30] = 0x0000; in[31] = 0x41C8;    // float 25.0 (second register high)
    struct Case { uint16_t address; uint32_t type; double value; } cases[] = {
        {10, MODBUS_TYPE_U8, 0xF0}, {10, MODBUS_TYPE_S8, -16}, {11, MODBUS_TYPE_U16, 0xFFFE},
        {11, MODBUS_TYPE_S16, -2},  {20, MODBUS_TYPE_S32, -3},  {22, MODBUS_TYPE_U32, 0x10002},
        {30, MODBUS_TYPE_F32, 25.0},
    };
    for (const Case &c : cases) {
        // Separate request and answer objects make modbus_control copy the address and type
        // across, which the address check below confirms.
        modbus_value_t request = {c.address, c.type, 0};
        modbus_value_t answer = {};
        modbus_control_t control = {MODBUS_CTL_READ_VALUE, &request, &answer};
        ASSERT_EQ(0, modbus_call(&client_, MODBUS_OP_CONTROL, &control)) << c.type;
        EXPECT_EQ(c.address, answer.address);
        EXPECT_EQ(c.value, answer.value) << c.type;
    }
    modbus_value_t bad = {0, 8, 0};
    EXPECT_EQ(ERR_INVALID_PARAMETER, modbus_read_value(client_, &bad));
}

TEST_F(ModbusClient, WritesRegistersAndCoils) {
    modbus_block_t block = {};
    block.first = 5;
    // The largest write, 246 value bytes, fills holding registers 5 to 127.
    block.count = 123;
    for (int k = 0; k < 123; ++k) block.values[k] = static_cast<uint16_t>(0xA500 + k);
    modbus_control_t control = {MODBUS_CTL_WRITE_REGISTERS, &block, nullptr};
    ASSERT_EQ(0, modbus_call(&client_, MODBUS_OP_CONTROL, &control));
    for (int k = 0; k < 123; ++k) ASSERT_EQ(0xA500 + k, slave_->Map()->tab_registers[5 + k]);
    // 124 would fit the values array but exceeds MODBUS_WRITE_MAX, so it is refused before any
    // exchange.
    block.count = 124;
    EXPECT_EQ(ERR_INVALID_PARAMETER, modbus_write_registers(client_, &block));

    modbus_coil_t coil = {11, 1};
    ASSERT_EQ(0, modbus_write_coil(client_, &coil));
    EXPECT_EQ(1, slave_->Map()->tab_bits[11]);
    coil.state = 0;
    ASSERT_EQ(0, modbus_write_coil(client_, &coil));
    EXPECT_EQ(0, slave_->Map()->tab_bits[11]);
}

TEST_F(ModbusClient, ExceptionAnswersAreRetriedThenReported) {
    modbus_block_t block = {};
    block.first = 190;  // beyond the slave's 200 registers
    block.count = 20;
    // Registers 190 to 209 run past 199, so libmodbus answers each of the three default attempts
    // with an exception.
    EXPECT_EQ(ERR_DEVICE_EXCEPTION, modbus_read_block(client_, 4, &block));
    EXPECT_EQ(3, slave_->Requests());
}

TEST_F(ModbusClient, CrcErrorIsRetriedAfterAPurge) {
    // The first answer has a flipped bit in its third byte; the retry is clean.
    slave_->before_reply = [this](int n) {
        SimFaults faults;
        // That byte is the count: mask 0x01 turns the 4 of a two-register answer into 5, so the
        // receiver waits for a tenth byte while nine are sent. The attempt then ends by time-out,
        // which is retried like a bad CRC.
        if (n == 1) {
            faults.corrupt_every = 3;
            faults.corrupt_mask = 0x01;
        }
        // Set on every request, so the second answer goes out with the default faults again.
        line_.SetFaults(faults);
    };
    modbus_block_t block = {};
    block.first = 0;
    block.count = 2;
    ASSERT_EQ(0, modbus_read_block(client_, 4, &block));
    EXPECT_EQ(0x1000, block.values[0]);
    EXPECT_EQ(0x1001, block.values[1]);
    EXPECT_EQ(2, slave_->Requests());
}

TEST_F(ModbusClient, CorruptAnswersEveryTimeGive13) {
    slave_->before_reply = [this](int) {
        SimFaults faults;
        // The fourth byte of the answer is register data, so the byte count stays right and the
        // CRC check is what fails.
        faults.corrupt_every = 4;
        line_.SetFaults(faults);
    };
    modbus_block_t block = {};
    block.count = 1;
    EXPECT_EQ(ERR_INVALID_DATA, modbus_read_block(client_, 3, &block));
    EXPECT_EQ(3, slave_->Requests());
}

TEST_F(ModbusClient, SilentSlaveTimesOutAfterEveryAttempt) {
    SimFaults faults;
    faults.silent = true;
    line_.SetFaults(faults);
    // Each attempt then costs about 50 ms of waiting and 10 ms of pause.
    client_->timeout_ms = 50;
    modbus_block_t block = {};
    block.count = 1;
    EXPECT_EQ(ERR_TIMEOUT, modbus_read_block(client_, 4, &block));
    // Three frames of 8 bytes reached the line, none the slave.
    EXPECT_EQ(24u, line_.BytesReceived());
    EXPECT_EQ(0, slave_->Requests());
}

TEST_F(ModbusClient, AnswerOfUnexpectedLengthIs13) {
    uint8_t request[4] = {0, 0, 0, 2};
    uint8_t answer[256];
    int32_t length = MODBUS_LENGTH_COUNTED;
    // Two registers give a count byte and four value bytes, 5 in all, so an expected length of 3
    // fails; the single attempt ends the exchange there.
    modbus_transact_t t = {4, request, 4, answer, &length, 3, 1, 0};
    modbus_control_t control = {MODBUS_CTL_TRANSACT, &t, nullptr};
    EXPECT_EQ(ERR_INVALID_DATA, modbus_call(&client_, MODBUS_OP_CONTROL, &control));
    // The word is the mode going in and the length coming out; the second exchange leaves 5 in it.
    length = MODBUS_LENGTH_COUNTED;
    t.expected = MODBUS_EXPECT_ANY;
    ASSERT_EQ(0, modbus_transact(client_, &t));
    EXPECT_EQ(5, length);
    EXPECT_EQ(4, answer[0]);
    // Register 0 holds 0x1000 and register 1 holds 0x1001: answer[1] is the first high byte,
    // answer[4] the last low byte.
    EXPECT_EQ(0x10, answer[1]);
    EXPECT_EQ(0x01, answer[4]);
}

TEST_F(ModbusClient, RequestDataLongerThan253IsRefused) {
    // One byte over MODBUS_REQUEST_DATA_MAX.
    std::vector<uint8_t> data(254);
    int32_t length = 0;
    modbus_transact_t t = {66, data.data(), 254, nullptr, &length, -1, 0, 0};
    EXPECT_EQ(ERR_INVALID_PARAMETER, modbus_transact(client_, &t));
    // A null pointer is accepted only together with length 0.
    t.data = nullptr;
    t.length = 2;
    EXPECT_EQ(ERR_INVALID_PARAMETER, modbus_transact(client_, &t));
    EXPECT_EQ(0u, line_.BytesReceived());
}

}  // namespace
