// The read-outs of the button loggers: the device's alarm lists, the
// histogram and the measurement history with the alarm periods derived
// from it, each into a log document or a part of a ".qdm" file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qvxcwin/devices/buttons/ButtonStatus.h"
#include "qvxcwin/devices/common/DeviceReadout.h"
#include "qvxcwin/logdata/CLogData.h"

// The value a sample has when it holds no measurement.
constexpr int32_t k_button_no_value = 0x7FFF;

// One quantity of a history answer.
struct ButtonSeries {
    bool logged = false;
    bool hi_res = false;  // the answer's resolution
    bool low_enabled = true;
    bool high_enabled = true;
    std::vector<std::pair<uint32_t, int32_t>> samples;  // time, value
};

struct ButtonHistory {
    uint32_t interval_s = 0;
    ButtonSeries t;
    ButtonSeries rh;
};

struct ButtonHistogram {
    std::array<uint32_t, 63> counts{};
    int32_t width = 20;  // tenths of a degree
    int32_t low = -400;
    int32_t high = 850;
};

// The samples of each logged quantity with their threshold lines, then
// its periods below, above and without data (temperature first).
void WriteButtonHistory(CLogData &log, const ButtonModel &model, const ButtonStatus &status,
                        const ButtonHistory &history);
// The device's own alarm lists as device alarms.
void WriteButtonAlarms(CLogData &log, const ButtonModel &model, const ButtonStatus &status);
// The histogram entry "t": 63 bins of the time spent in each, in minutes.
CLogDataHistogram MakeButtonHistogram(const ButtonModel &model, const ButtonStatus &status,
                                      const ButtonHistogram &answer);
// "t <= -1.5 °C" (CP1250) of a threshold in tenths; prefix "t " or "".
std::string ButtonThresholdText(const char *prefix, bool low, int32_t tenths, const char *unit);

// A typed request answer of a model, turned into the shared shapes.
class ButtonAnswer {
public:
    virtual ~ButtonAnswer();
    virtual DeviceRequest Request(uint32_t code) = 0;
    virtual ButtonHistory History() const { return {}; }
    virtual ButtonHistogram Histogram() const { return {}; }
};

// What each read-out shares: the model, the copied status and the names.
class ButtonReadout : public LogReadout {
public:
    ButtonReadout(const ButtonModel &model, ButtonStatus status, std::string site, std::string device);
    std::string DocumentName() const override;
    wxString NothingAddedText() const override;
    std::string FileName() const override;
    DeviceRequest Request(bool emergency) override;
    void WriteRecords(CLogData &log) override;
    void WriteHeader(CLogData &log) override;
    ReadoutRun Run(bool emergency) const override;
    bool NeedsRequest() const override { return m_answer != nullptr; }

    enum class Part { kAlarms, kHistogram, kHistory };
    static std::unique_ptr<ButtonReadout> Make(Part part, const ButtonModel &model, const ButtonStatus &status,
                                               const std::string &site, const std::string &device);

protected:
    const ButtonModel &m_model;
    ButtonStatus m_status;
    std::string m_site;
    std::string m_device;
    Part m_part = Part::kAlarms;
    std::unique_ptr<ButtonAnswer> m_answer;  // null: made from the status alone
};

// The models' answers (defined with their records).
std::unique_ptr<ButtonAnswer> MakeButtonLogAnswer(ButtonKind kind);
std::unique_ptr<ButtonAnswer> MakeButtonHistogramAnswer(ButtonKind kind);
