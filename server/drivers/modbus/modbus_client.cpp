/*
 * Builds Modbus RTU requests, exchanges them with one slave over a borrowed channel and decodes
 * the answers. modbus_call creates and destroys the client and passes control requests to
 * modbus_control, which picks a read or write function. Those functions lay out the request data
 * and go through transact to modbus_transact, which adds unit and CRC, sends, and has
 * modbus_rtu_receive collect the answer, repeating after failures that may pass. The answer-length
 * word carries the reception mode in and the data length out. A client must be opened before it
 * exchanges anything, since modbus_open supplies the port and the attempt count.
 */
#include "server/drivers/modbus/modbus_client.h"

#include <cstdlib>
#include <cstring>

#include "common/conv.h"
#include "common/comm/comm_io.h"
#include "common/crc16.h"
#include "common/err.h"
#include "common/sys.h"
#include "server/drivers/proto_util.h"

namespace {

constexpr uint32_t kAttempts = 3;
constexpr uint32_t kTimeoutMs = 1000;
constexpr uint32_t kPauseMs = 1000;
constexpr uint32_t kByteTimeoutMs = 100;
constexpr uint32_t kLineBaud = 19200;
// 3.5 characters of 11 bits at 19200 baud, in whole ms, plus one.
constexpr int32_t kFrameGapMs = 38500 / 19200 + 1;
constexpr uint8_t kExceptionBit = 0x80;

// What the next byte on the line is. ByteCount occurs only in the counted mode, and a frame known
// to carry no data goes straight to CrcHigh.
enum class Rx { Address, Function, ByteCount, Data, CrcHigh, CrcLow };

int transact(modbus_client_t *client, uint8_t function, const uint8_t *data, uint32_t length,
             uint8_t *answer, int32_t *answer_length, int32_t expected)
{
    modbus_transact_t t = {function, data, length, answer, answer_length, expected, 0, 0};
    return modbus_transact(client, &t);
}

}  // namespace

// The swap turns a register of 0x0A84 into 0x840A, so the frame code can send the high byte first
// and compare received bytes in the order they came.
uint16_t modbus_crc16(const uint8_t *data, uint32_t length)
{
    uint16_t crc = 0;
    crc16_init(&crc, 0xFFFF);
    for (uint32_t i = 0; i < length; ++i)
        crc16_1wire_update(&crc, data[i]);
    return static_cast<uint16_t>((crc << 8) | (crc >> 8));
}

// Sets everything but timeout_override_ms, so an override survives a second open. The port may be
// null here; only an exchange needs it.
int modbus_open(modbus_client_t *client, const modbus_open_t *open)
{
    if (client == nullptr || open == nullptr)
        return ERR_INVALID_PARAMETER;
    client->port = open->port;
    client->unit = open->unit;
    client->frame_gap_ms = 0;
    if (open->port != nullptr && open->path != nullptr && strncmp(open->path, "serial:", 7) == 0) {
        comm_serial_settings_t line = {kLineBaud, 3, 0, 0, 1};
        if (open->line != nullptr)
            line = *open->line;
        comm_control(open->port, COMM_CONTROL_SET_DEFAULTS, 0, &line);
    }
    client->attempts = kAttempts;
    client->timeout_ms = kTimeoutMs;
    client->pause_ms = kPauseMs;
    return 0;
}

// Feeds one byte at a time through the Rx states until the frame is complete, then checks the CRC.
// Comparing unit and function with the request is left to modbus_transact. On an error *length
// keeps the mode, though answer may already hold part of a frame.
int modbus_rtu_receive(modbus_client_t *client, uint8_t *answer, int32_t *length,
                       uint32_t timeout_ms)
{
    const int32_t mode = *length;
    Rx state = Rx::Address;
    int32_t data_length = mode >= 0 ? mode : -1;  // -1: not known yet
    int32_t i = 0;                                 // data bytes stored
    int32_t received = 0;
    uint8_t crc_bytes[2] = {0, 0};
    const bool until_silence = mode == MODBUS_LENGTH_SILENCE;

    for (;;) {
        uint8_t byte = 0;
        // The slave gets the full time-out to begin its answer; once a byte has come, each further
        // one must follow within kByteTimeoutMs.
        const uint32_t wait = received == 0 ? (timeout_ms == 0 ? kTimeoutMs : timeout_ms)
                                            : kByteTimeoutMs;
        int rc = comm_read_byte(client->port, &byte, static_cast<int32_t>(wait), nullptr);
        if (rc == ERR_TIMEOUT && until_silence && received > 0 && state == Rx::Data) {
            // Silence ends the frame: its last two bytes were the CRC.
            if (i < 2)
                return ERR_TIMEOUT;
            // With 8 bytes stored after the function byte, data_length is 6 and the CRC lies in
            // answer[8] and answer[9].
            data_length = i - 2;
            crc_bytes[0] = answer[2 + data_length];
            crc_bytes[1] = answer[3 + data_length];
            break;
        }
        if (rc != 0)
            return rc;
        ++received;
        if (state == Rx::Address) {
            answer[0] = byte;
            state = Rx::Function;
        } else if (state == Rx::Function) {
            answer[1] = byte;
            // Tested before the mode because an error answer has the same shape in every mode: one
            // code byte, then the CRC.
            if (byte & kExceptionBit) {
                data_length = 1;
                state = Rx::Data;
            } else if (mode == 0) {
                // The Data state stores a byte before it compares lengths, so an empty answer has
                // to bypass it.
                state = Rx::CrcHigh;
            } else if (mode == MODBUS_LENGTH_COUNTED) {
                state = Rx::ByteCount;
            } else {
                state = Rx::Data;
            }
        } else if (state == Rx::ByteCount) {
            // The count byte is itself part of the data: a count of 4 gives data_length 5, with i
            // starting at 1.
            data_length = byte + 1;
            answer[2] = byte;
            i = 1;
            // At most 252 data bytes fit, ending at answer[253]; the last two places are kept for
            // the CRC.
            if (data_length >= 253)
                return ERR_INVALID_DATA;
            state = data_length == 1 ? Rx::CrcHigh : Rx::Data;
        } else if (state == Rx::Data) {
            // A frame collected until silence may not outgrow the buffer.
            if (2 + i >= MODBUS_ANSWER_SIZE)
                return ERR_INVALID_DATA;
            answer[2 + i] = byte;
            ++i;
            // While the length is unknown data_length is -1, and without the first test i >= -1
            // would end the data after one byte.
            if (data_length >= 0 && i >= data_length)
                state = Rx::CrcHigh;
        } else if (state == Rx::CrcHigh) {
            crc_bytes[0] = byte;
            state = Rx::CrcLow;
        } else {
            crc_bytes[1] = byte;
            break;
        }
    }
    if (client->frame_gap_ms > 0)
        proto_pause(client->port, static_cast<uint32_t>(client->frame_gap_ms));
    const uint16_t crc = modbus_crc16(answer, static_cast<uint32_t>(2 + data_length));
    if (crc != ((crc_bytes[0] << 8) | crc_bytes[1]))
        return ERR_INVALID_DATA;
    answer[MODBUS_ANSWER_SIZE - 2] = crc_bytes[0];
    answer[MODBUS_ANSWER_SIZE - 1] = crc_bytes[1];
    *length = data_length;
    return 0;
}

int modbus_transact(modbus_client_t *client, modbus_transact_t *t)
{
    if (client == nullptr || t == nullptr || t->answer_length == nullptr)
        return ERR_INVALID_PARAMETER;
    if (t->length > MODBUS_REQUEST_DATA_MAX || (t->length != 0 && t->data == nullptr))
        return ERR_INVALID_PARAMETER;
    if (client->frame_gap_ms == 0)
        client->frame_gap_ms = kFrameGapMs;

    uint8_t frame[2 + MODBUS_REQUEST_DATA_MAX + 2];
    frame[0] = client->unit;
    frame[1] = t->function;
    if (t->length != 0)
        memcpy(frame + 2, t->data, t->length);
    const uint16_t crc = modbus_crc16(frame, 2 + t->length);
    frame[2 + t->length] = static_cast<uint8_t>(crc >> 8);
    frame[3 + t->length] = static_cast<uint8_t>(crc);
    const uint32_t frame_length = 4 + t->length;

    const uint32_t attempts = t->attempts != 0 ? t->attempts : client->attempts;
    uint32_t timeout = t->timeout_ms;
    if (timeout == 0)
        timeout = client->timeout_override_ms != 0 ? client->timeout_override_ms : client->timeout_ms;
    const int32_t mode = *t->answer_length;

    // Remains the result if the attempt count is zero, as on a client that was never opened.
    int rc = ERR_TIMEOUT;
    for (uint32_t attempt = 0; attempt < attempts; ++attempt) {
        uint8_t answer[MODBUS_ANSWER_SIZE] = {};
        // Each attempt starts from the caller's mode again, because a received but rejected answer
        // has replaced it with a data length.
        int32_t data_length = mode;
        rc = comm_write_exact(client->port, frame, frame_length, static_cast<int32_t>(timeout));
        if (rc == 0)
            rc = modbus_rtu_receive(client, answer, &data_length, timeout);
        if (rc == 0) {
            // The exception test has to precede the function and length tests: such an answer to
            // function 4 carries 0x84 and one data byte, so either of them would report it as
            // invalid data.
            if (answer[0] != client->unit)
                rc = ERR_INVALID_DATA;
            else if (answer[1] == (t->function | kExceptionBit))
                rc = ERR_DEVICE_EXCEPTION;
            else if (answer[1] != t->function)
                rc = ERR_INVALID_DATA;
            else if (t->expected != MODBUS_EXPECT_ANY && data_length != t->expected)
                rc = ERR_INVALID_DATA;
        }
        if (rc == 0) {
            *t->answer_length = data_length;
            if (data_length != 0 && t->answer != nullptr)
                memcpy(t->answer, answer + 2, static_cast<size_t>(data_length));
            return 0;
        }
        // An exception answer is retried without this pause. The pause also follows the last
        // attempt: at the defaults a silent slave costs about 3 * (1000 + 1000) ms.
        if ((rc == ERR_INVALID_DATA || rc == ERR_TIMEOUT) && proto_pause(client->port, client->pause_ms) != 0)
            return ERR_CLOSED;
        if (rc != ERR_INVALID_DATA && rc != ERR_TIMEOUT && rc != ERR_DEVICE_EXCEPTION)
            return rc;
        // Whatever else the slave or the line still sends belongs to no request.
        const int flushed = comm_flush(client->port);
        if (flushed != 0)
            return flushed;
    }
    return rc;
}

int modbus_read_block(modbus_client_t *client, uint8_t function, modbus_block_t *block)
{
    if (block == nullptr || block->count < 1 || block->count > MODBUS_READ_MAX)
        return ERR_INVALID_PARAMETER;
    uint8_t request[4];
    conv_put_u16_be(request, block->first);
    conv_put_u16_be(request + 2, block->count);
    uint8_t answer[MODBUS_ANSWER_SIZE];
    int32_t length = MODBUS_LENGTH_COUNTED;
    // Two bytes per register plus the count byte: 125 registers give 251, just within the
    // receiver's limit of 252.
    const int rc = transact(client, function, request, sizeof request, answer, &length,
                            2 * block->count + 1);
    if (rc != 0)
        return rc;
    for (uint16_t k = 0; k < block->count; ++k)
        block->values[k] = conv_get_u16_be(answer + 1 + 2 * k);
    return 0;
}

int modbus_read_value(modbus_client_t *client, modbus_value_t *value)
{
    if (value == nullptr || value->type < MODBUS_TYPE_U8 || value->type > MODBUS_TYPE_F32)
        return ERR_INVALID_PARAMETER;
    modbus_block_t block = {};
    block.first = value->address;
    // Relies on the numeric order of the types: U32, S32 and F32 are the highest and span two
    // registers.
    block.count = value->type >= MODBUS_TYPE_U32 ? 2 : 1;
    const int rc = modbus_read_block(client, 4, &block);
    if (rc != 0)
        return rc;
    const uint16_t *r = block.values;
    switch (value->type) {
    // The byte types use the low half of the register: 0x12F0 reads as 240 unsigned and -16
    // signed.
    case MODBUS_TYPE_U8: value->value = static_cast<uint8_t>(r[0]); break;
    case MODBUS_TYPE_S8: value->value = static_cast<int8_t>(r[0] & 0xFF); break;
    case MODBUS_TYPE_U16: value->value = r[0]; break;
    case MODBUS_TYPE_S16: value->value = static_cast<int16_t>(r[0]); break;
    case MODBUS_TYPE_U32: value->value = (static_cast<uint32_t>(r[0]) << 16) | r[1]; break;
    case MODBUS_TYPE_S32:
        value->value = static_cast<int32_t>((static_cast<uint32_t>(r[0]) << 16) | r[1]);
        break;
    // Only F32 gets here after the range check. Its words come in the reverse order of the
    // integers: 0x0000 then 0x41C8 decode as 0x41C80000, which is 25.0.
    default: value->value = conv_f32_decode((static_cast<uint32_t>(r[1]) << 16) | r[0]); break;
    }
    return 0;
}

int modbus_write_registers(modbus_client_t *client, const modbus_block_t *block)
{
    if (block == nullptr || block->count < 1 || block->count > MODBUS_WRITE_MAX)
        return ERR_INVALID_PARAMETER;
    uint8_t request[5 + 2 * MODBUS_WRITE_MAX];
    conv_put_u16_be(request, block->first);
    conv_put_u16_be(request + 2, block->count);
    // At the maximum of 123 registers this is 246, which fits the byte, and the request data is
    // 251 of the 253 allowed.
    request[4] = static_cast<uint8_t>(2 * block->count);
    for (uint16_t k = 0; k < block->count; ++k)
        conv_put_u16_be(request + 5 + 2 * k, block->values[k]);
    int32_t length = 4;
    return transact(client, 16, request, 5 + 2u * block->count, nullptr, &length, 4);
}

int modbus_write_coil(modbus_client_t *client, const modbus_coil_t *coil)
{
    if (coil == nullptr)
        return ERR_INVALID_PARAMETER;
    uint8_t request[4];
    conv_put_u16_be(request, coil->address);
    request[2] = coil->state != 0 ? 0xFF : 0x00;
    request[3] = 0x00;
    int32_t length = 4;
    return transact(client, 5, request, sizeof request, nullptr, &length, 4);
}

int modbus_read_file_record(modbus_client_t *client, modbus_file_record_t *record)
{
    if (record == nullptr || record->length < 1 || record->length > MODBUS_FILE_RECORD_MAX)
        return ERR_INVALID_PARAMETER;
    uint8_t request[8];
    // Seven bytes follow in the single sub-request, whose reference type Modbus fixes at 6.
    request[0] = 7;
    request[1] = 6;
    conv_put_u16_be(request + 2, record->file);
    conv_put_u16_be(request + 4, record->record);
    conv_put_u16_be(request + 6, record->length);
    uint8_t answer[MODBUS_ANSWER_SIZE];
    int32_t length = MODBUS_LENGTH_COUNTED;
    // Ahead of the record come the byte count, the sub-answer's length and its reference type,
    // which also puts the record at answer + 3: 64 registers give 131.
    const int rc = transact(client, 20, request, sizeof request, answer, &length,
                            2 * record->length + 3);
    if (rc != 0)
        return rc;
    memcpy(record->bytes, answer + 3, 2u * record->length);
    return 0;
}

// Asks for the basic identification, whose answer has no overall byte count; its end is found by
// silence. The texts are written one after another, so a failure at a later object leaves the
// earlier ones filled.
int modbus_read_device_id(modbus_client_t *client, modbus_device_id_t *id)
{
    if (id == nullptr)
        return ERR_INVALID_PARAMETER;
    const uint8_t request[3] = {0x0E, 0x01, 0x00};
    uint8_t answer[MODBUS_ANSWER_SIZE];
    int32_t length = MODBUS_LENGTH_SILENCE;
    int rc = transact(client, 43, request, sizeof request, answer, &length, MODBUS_EXPECT_ANY);
    if (rc != 0)
        return rc;
    const uint8_t level = answer[2];
    // Accepts only a complete answer: nothing more to follow, no next object, and exactly three
    // objects.
    if (length < 6 || answer[0] != 0x0E || answer[1] != 0x01 ||
        !(level == 1 || level == 2 || level == 3 || level == 0x81 || level == 0x82 ||
          level == 0x83) ||
        answer[3] != 0 || answer[4] != 0 || answer[5] != 3)
        return ERR_INVALID_DATA;
    char *texts[3] = {id->vendor, id->product, id->revision};
    int32_t at = 6;
    int32_t used = 0;  // text bytes so far
    // Each limit is reduced by the text already taken: after texts of 10 and 20 bytes the third
    // must be shorter than 249 - 30 = 219.
    const int32_t limits[3] = {253, 251, 249};
    for (int32_t object = 0; object < 3; ++object) {
        if (at + 2 > length || answer[at] != object)
            return ERR_INVALID_DATA;
        const int32_t size = answer[at + 1];
        if (size >= limits[object] - used || at + 2 + size > length)
            return ERR_INVALID_DATA;
        memcpy(texts[object], answer + at + 2, static_cast<size_t>(size));
        texts[object][size] = '\0';
        used += size;
        at += 2 + size;
    }
    if (at != length)
        return ERR_INVALID_DATA;
    return 0;
}

// Block, value and file-record reads take their request from argument1 and fill argument2; writes
// and the time-out use argument1 only. Null pointers not tested here are refused by the function
// called.
int modbus_control(modbus_client_t *client, modbus_control_t *control)
{
    if (client == nullptr || control == nullptr)
        return ERR_INVALID_PARAMETER;
    void *in = control->argument1;
    void *out = control->argument2;
    switch (control->operation) {
    case MODBUS_CTL_TIMEOUT:
        if (in == nullptr)
            return ERR_INVALID_PARAMETER;
        client->timeout_override_ms = *static_cast<uint32_t *>(in);
        return 0;
    case MODBUS_CTL_TRANSACT:
        return modbus_transact(client, static_cast<modbus_transact_t *>(in));
    case MODBUS_CTL_DEVICE_ID:
        return modbus_read_device_id(client, static_cast<modbus_device_id_t *>(out));
    case MODBUS_CTL_READ_VALUE:
    case MODBUS_CTL_READ_HOLDING:
    case MODBUS_CTL_READ_INPUT:
    case MODBUS_CTL_READ_FILE_RECORD: {
        if (in == nullptr || out == nullptr)
            return ERR_INVALID_PARAMETER;
        if (control->operation == MODBUS_CTL_READ_VALUE) {
            auto *v = static_cast<modbus_value_t *>(out);
            // Both arguments may be the same object; otherwise only the request fields are copied,
            // so the answer carries them along with its value.
            if (v != in) {
                v->address = static_cast<modbus_value_t *>(in)->address;
                v->type = static_cast<modbus_value_t *>(in)->type;
            }
            return modbus_read_value(client, v);
        }
        if (control->operation == MODBUS_CTL_READ_FILE_RECORD) {
            auto *r = static_cast<modbus_file_record_t *>(out);
            const auto *q = static_cast<const modbus_file_record_t *>(in);
            if (r != q) {
                r->file = q->file;
                r->record = q->record;
                r->length = q->length;
            }
            return modbus_read_file_record(client, r);
        }
        auto *b = static_cast<modbus_block_t *>(out);
        if (b != in) {
            b->first = static_cast<modbus_block_t *>(in)->first;
            b->count = static_cast<modbus_block_t *>(in)->count;
        }
        return modbus_read_block(client, control->operation == MODBUS_CTL_READ_HOLDING ? 3 : 4, b);
    }
    case MODBUS_CTL_WRITE_REGISTERS:
        return modbus_write_registers(client, static_cast<const modbus_block_t *>(in));
    case MODBUS_CTL_WRITE_COIL:
        return modbus_write_coil(client, static_cast<const modbus_coil_t *>(in));
    default:
        return ERR_NOT_SUPPORTED;
    }
}

// handle must be non-null for each operation, but *handle may be null: the called functions refuse
// it, and free accepts it.
int modbus_call(modbus_client_t **handle, uint32_t operation, void *argument)
{
    if (handle == nullptr)
        return ERR_INVALID_PARAMETER;
    switch (operation) {
    case MODBUS_OP_CREATE: {
        auto *client = static_cast<modbus_client_t *>(calloc(1, sizeof(modbus_client_t)));
        if (client == nullptr)
            return ERR_NOT_ENOUGH_MEMORY;
        *handle = client;
        return 0;
    }
    case MODBUS_OP_DESTROY:
        free(*handle);
        *handle = nullptr;
        return 0;
    case MODBUS_OP_OPEN:
        return modbus_open(*handle, static_cast<const modbus_open_t *>(argument));
    // Nothing to release, because the channel belongs to the caller.
    case MODBUS_OP_CLOSE:
        return 0;
    case MODBUS_OP_CONTROL:
        return modbus_control(*handle, static_cast<modbus_control_t *>(argument));
    default:
        return ERR_NOT_SUPPORTED;
    }
}
