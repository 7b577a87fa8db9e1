/*
 * Answers the shared values page's questions about cells, rows and graph from one copied recorder
 * record. Copy takes that record and must have returned true before the methods that read it,
 * since they use m_status without testing it. GraphLog goes back to the device instead, because
 * the log is not part of the record.
 */
#include "qvxcwin/devices/recorders/CDialogTQ205ValuesPP.h"

#include <optional>

#include "qvxcwin/devices/recorders/CDeviceTQ205.h"
#include "qvxcwin/res/Translation.h"

namespace {

// The page's cells from a copy of the recorder's record.
class Tq205ValueSource : public ValuePageSource {
public:
    explicit Tq205ValueSource(const Tq205PageRules &rules) : m_rules(rules) {}

    bool Copy(CDeviceGeneric &device) override {
        auto *recorder = dynamic_cast<CDeviceTQ205 *>(&device);
        // A device of another type or a failed copy also clears the earlier record, so old values
        // are not shown as new.
        m_status = recorder != nullptr ? recorder->CopyStatus() : std::nullopt;
        return m_status.has_value();
    }
    // A record that turns valid brings its windows even when its
    // configuration counter stays the same.
    uint32_t LayoutKey() const override {
        // With counter 5 the key is 0x005 for an invalid record and 0x105 for a valid one.
        return static_cast<uint32_t>(m_status->ConfigCounter() | (m_status->IsValid() ? 0x100 : 0));
    }
    bool HasChannel(int channel) const override { return m_status->Kinds()[channel] != 0; }
    ValueChannelCell Channel(int channel) const override { return Tq205ChannelValue(m_rules, *m_status, channel); }
    ValueRowCell Row(uint32_t id) const override { return Tq205StatusRow(*m_status, id); }
    std::shared_ptr<CLogData> GraphLog(CDeviceGeneric &device) const override {
        auto *recorder = dynamic_cast<CDeviceTQ205 *>(&device);
        return recorder != nullptr ? recorder->Live().Shared() : nullptr;
    }
    int64_t GraphKey() const override { return m_status->S32(k_tq205_last_time); }
    ValueGraphSpan GraphSpan(int64_t now) const override { return Tq205GraphTimeSpan(*m_status, now); }
    std::vector<ValueGraphSeries> GraphPlan(const std::function<bool(uint32_t)> &taken) const override {
        return Tq205GraphPlan(m_rules, *m_status, taken);
    }

private:
    const Tq205PageRules &m_rules;
    std::optional<Tq205Status> m_status;
};

}  // namespace

CDialogTQ205ValuesPP::CDialogTQ205ValuesPP(const Tq205PageRules &rules)
    : CDialogDeviceValuesPP(rules.dialog, N_("Pomiary"), Tq205PanelTable(rules), std::make_unique<Tq205ValueSource>(rules)),
      m_rules(rules) {}
