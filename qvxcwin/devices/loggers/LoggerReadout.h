// What the loggers' read-outs of one request share: the status they were
// made from, the names for the header, and the model's texts for an empty
// memory, the document and the file. A model adds its request and writers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <wx/string.h>

#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/devices/loggers/LoggerFamily.h"
#include "qvxcwin/res/Cp1250.h"
#include "qvxcwin/res/StringTable.h"

struct LoggerReadoutTexts {
    unsigned empty_message;  // shown for an empty memory
    unsigned document_name;  // a format of the serial number
    const char *file_type;   // the default file name's model
};

// Answer: the record the one request reads the memory into.
template <typename Status, typename Answer>
class LoggerReadout : public LogReadout {
public:
    // The file's default name takes the moment given (the save's).
    LoggerReadout(const LoggerReadoutTexts &texts, const Status &status, std::string site_name,
                  std::string device_name, int64_t now)
        : m_texts(texts), m_status(status), m_site(std::move(site_name)), m_device(std::move(device_name)),
          m_now(now) {}
    unsigned EmptyMessage() const override {
        return m_status.MemoryState() == k_logger_empty ? m_texts.empty_message : 0;
    }
    std::string DocumentName() const override {
        return Cp1250Bytes(wxString::Format(LoadString(m_texts.document_name), m_status.Serial()));
    }
    std::string FileName() const override { return ReadoutFileName(m_texts.file_type, m_status.Serial(), m_now); }
    ReadoutRun Run(bool) const override { return ReadoutRun::kProgressCancellable; }

protected:
    // The request of the code into a fresh answer: a request that is run
    // again starts from an empty one.
    DeviceRequest AnswerRequest(uint32_t code, int (*unmarshal)(bbuf_t *, marshal_mode_t, Answer *)) {
        m_answer = std::make_unique<Answer>();
        DeviceRequest request{};
        request.code = code;
        request.answer_size = sizeof(Answer);
        request.answer = m_answer.get();
        request.unmarshal_answer = Marshaller(unmarshal);
        return request;
    }

    LoggerReadoutTexts m_texts;
    Status m_status;
    std::string m_site;
    std::string m_device;
    int64_t m_now;
    std::unique_ptr<Answer> m_answer;
};
