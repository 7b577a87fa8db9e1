// Modbus RTU client over a channel: framing with CRC-16 and the inter-frame
// gap, the transaction loop (attempts, time-outs, pauses, purges) and the
// function codes the recorders need. Register values travel big-endian.
// One client per device; it has no lock (its device's request queue lets
// one exchange through at a time).
#pragma once

#include <cstdint>

#include "common/comm/comm.h"

constexpr int32_t MODBUS_ANSWER_SIZE = 256;
constexpr uint32_t MODBUS_REQUEST_DATA_MAX = 253;
constexpr uint16_t MODBUS_READ_MAX = 125;
constexpr uint16_t MODBUS_WRITE_MAX = 123;
// File-record length in registers: the answer's byte count must stay below 252.
constexpr uint16_t MODBUS_FILE_RECORD_MAX = 124;

// Answer-length modes of a reception (values of the answer-length word).
enum : int32_t {
    MODBUS_LENGTH_COUNTED = -1,  // the first data byte counts the others
    MODBUS_LENGTH_SILENCE = -2,  // the frame ends with silence
    MODBUS_EXPECT_ANY = -1,
};

struct modbus_client_t {
    comm_channel_t *port;         // not owned
    uint8_t unit;                 // slave address of every request
    int32_t frame_gap_ms;         // 0 until first needed
    uint32_t attempts;
    uint32_t timeout_ms;
    uint32_t timeout_override_ms; // 0 = none (control 3)
    uint32_t pause_ms;            // before an attempt after 13 or a time-out
};

// Operations of modbus_call.
enum : uint32_t {
    MODBUS_OP_CREATE = 0,
    MODBUS_OP_DESTROY = 1,
    MODBUS_OP_OPEN = 2,
    MODBUS_OP_CLOSE = 3,
    MODBUS_OP_CONTROL = 4,
};

// Control sub-operations.
enum : uint32_t {
    MODBUS_CTL_TIMEOUT = 3,
    MODBUS_CTL_TRANSACT = 5,
    MODBUS_CTL_DEVICE_ID = 6,
    MODBUS_CTL_READ_VALUE = 8,
    MODBUS_CTL_READ_HOLDING = 9,
    MODBUS_CTL_READ_INPUT = 10,
    MODBUS_CTL_WRITE_REGISTERS = 12,
    MODBUS_CTL_WRITE_COIL = 13,
    MODBUS_CTL_READ_FILE_RECORD = 14,
};

// Typed values of input registers.
enum : uint32_t {
    MODBUS_TYPE_U8 = 1,
    MODBUS_TYPE_S8 = 2,
    MODBUS_TYPE_U16 = 3,
    MODBUS_TYPE_S16 = 4,
    MODBUS_TYPE_U32 = 5,   // first register the high word
    MODBUS_TYPE_S32 = 6,
    MODBUS_TYPE_F32 = 7,   // second register the high word
};

struct modbus_open_t {
    comm_channel_t *port;
    const char *path;
    uint8_t unit;
    // Line defaults asked of a "serial:" channel; null: 19200 8N1. A device
    // with other framing passes its own so the client never resets it.
    const comm_serial_settings_t *line;
};

struct modbus_control_t {
    uint32_t operation;
    void *argument1;
    void *argument2;
};

struct modbus_transact_t {
    uint8_t function;
    const uint8_t *data;
    uint32_t length;
    uint8_t *answer;          // data of the answer (from its byte 2), may be null
    int32_t *answer_length;   // in: reception mode; out: data length
    int32_t expected;         // -1 = any
    uint32_t attempts;        // 0 = the client's
    uint32_t timeout_ms;      // 0 = the override or the client's
};

struct modbus_device_id_t {
    char vendor[256];
    char product[256];
    char revision[256];
};

struct modbus_value_t {
    uint16_t address;
    uint32_t type;
    double value;
};

struct modbus_block_t {
    uint16_t first;
    uint16_t count;
    uint16_t values[MODBUS_READ_MAX];
};

struct modbus_coil_t {
    uint16_t address;
    uint8_t state;
};

struct modbus_file_record_t {
    uint16_t file;
    uint16_t record;
    uint16_t length;  // registers
    uint8_t bytes[2 * MODBUS_FILE_RECORD_MAX];
};

// handle is the address of the client pointer. 50 for an unknown operation.
int modbus_call(modbus_client_t **handle, uint32_t operation, void *argument);

int modbus_open(modbus_client_t *client, const modbus_open_t *open);
int modbus_control(modbus_client_t *client, modbus_control_t *control);

// Modbus CRC-16 of the bytes as the frame carries it: low byte first on the
// line, so the first CRC byte is the high byte of the result here.
uint16_t modbus_crc16(const uint8_t *data, uint32_t length);

int modbus_transact(modbus_client_t *client, modbus_transact_t *t);
// Receives one answer into a 256-byte buffer; *length is the mode in and
// the data length out.
int modbus_rtu_receive(modbus_client_t *client, uint8_t *answer, int32_t *length,
                       uint32_t timeout_ms);

int modbus_read_device_id(modbus_client_t *client, modbus_device_id_t *id);
int modbus_read_value(modbus_client_t *client, modbus_value_t *value);
// function 3 (holding) or 4 (input)
int modbus_read_block(modbus_client_t *client, uint8_t function, modbus_block_t *block);
int modbus_write_registers(modbus_client_t *client, const modbus_block_t *block);
int modbus_write_coil(modbus_client_t *client, const modbus_coil_t *coil);
int modbus_read_file_record(modbus_client_t *client, modbus_file_record_t *record);
