// Read-outs from the device's own bytes in tests: the server's decoded
// answer goes through its marshaller to the read-out's own request, as the
// client library hands it over, and the read-out is saved as a ".qdm" file
// through the program's safe save and opened again.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/bbuf.h"
#include "common/marshal.h"
#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/logdata/CLogData.h"
#include "qvxcwin/logdata/LogDataExport.h"
#include "qvxcwin/testing/TempFolder.h"

// Little-endian writers for device memories and frames.
inline void PutLe(std::vector<uint8_t> &b, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// The answer as the server sends it (written by the record's marshaller)
// and as the client reads it (by read, from the stream).
template <typename Record, typename Read>
::testing::AssertionResult CrossAnswer(int (*marshal)(bbuf_t *, marshal_mode_t, Record *), Record &answer,
                                       Read read) {
    bbuf_t stream;
    bbuf_zero(&stream);
    int rc = bbuf_alloc(&stream, static_cast<uint32_t>(marshal(&stream, MARSHAL_SIZE, &answer)));
    if (rc == 0) rc = marshal(&stream, MARSHAL_WRITE, &answer);
    if (rc == 0) {
        bbuf_rewind(&stream);
        rc = read(&stream);
    }
    bbuf_free(&stream);
    if (rc != 0) return ::testing::AssertionFailure() << "the answer does not cross: " << rc;
    return ::testing::AssertionSuccess();
}

// The same into the read-out's request, read by its own unmarshaller.
template <typename Record>
::testing::AssertionResult HandAnswer(LogReadout &readout, int (*marshal)(bbuf_t *, marshal_mode_t, Record *),
                                      Record &answer) {
    DeviceRequest request = readout.Request(false);
    return CrossAnswer(marshal, answer,
                       [&](bbuf_t *stream) { return request.unmarshal_answer(stream, MARSHAL_READ, request.answer); });
}

// The read-out's header and records saved into a new ".qdm" file without
// protection, then the file opened for reading.
class SavedReadout {
public:
    ::testing::AssertionResult Save(LogReadout &readout) {
        return Save([&](CLogData &file) {
            readout.WriteHeader(file);
            readout.WriteRecords(file);
        });
    }
    ::testing::AssertionResult Save(const std::function<void(CLogData &)> &fill) {
        class PlainFiles : public LogDataPrompt {
        public:
            bool AskPassword(const std::string &, std::string *) override { return false; }
            bool AskFileConfig(const std::string &, LogDataFileConfig *) override { return true; }
        } plain;
        const std::string path = m_folder / "readout.qdm";
        LogDataMessage failure;
        if (SaveLogFile(path, plain, fill, &failure) != SaveResult::kSaved)
            return ::testing::AssertionFailure() << "not saved";
        file.Open(path.c_str(), 1, nullptr);
        return ::testing::AssertionSuccess();
    }
    ~SavedReadout() {
        if (file.IsOpen()) file.Close();
    }

    CLogData file;

private:
    TempFolder m_folder;
};
