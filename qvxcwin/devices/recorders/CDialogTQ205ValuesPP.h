// The "Pomiary" page of the TQ-205 and TQ-226 windows: a gauge and a row
// per channel, the state rows and the graph of the device's embedded log,
// as the user selected them. The TQ-226 page is the same page under the
// TQ-226's rules.
#pragma once

#include <cstdint>
#include <memory>

#include "qvxcwin/app/CDialogDeviceValuesPP.h"
#include "qvxcwin/devices/recorders/Tq205ValuePage.h"

class CDeviceTQ205;
class CLogDataNoFile;

class CDialogTQ205ValuesPP : public CDialogDeviceValuesPP {
public:
    CDialogTQ205ValuesPP() : CDialogTQ205ValuesPP(k_tq205_page_rules) {}

    // With the device lock held by the window.
    void UpdatePage(bool active) override;
    void RebuildItems() override;

    const Tq205PageRules &Rules() const { return m_rules; }

protected:
    explicit CDialogTQ205ValuesPP(const Tq205PageRules &rules);

private:
    CDeviceTQ205 *Device() const;
    bool Taken(uint32_t id);
    // False when the panel lock was not taken.
    bool BuildLayout();
    void UpdateChannel(const Tq205Status &status, int channel);
    void UpdateGraph(const Tq205Status &status);

    const Tq205PageRules &m_rules;
    // The configuration byte (and validity) the panel was built for; the
    // first record always builds it.
    uint16_t m_configByte = 0xFFFF;
    int32_t m_lastGraphTime = 0;
    uint64_t m_graphGeneration = 0;
    std::shared_ptr<CLogDataNoFile> m_graphLog;
};

class CDialogTQ226ValuesPP : public CDialogTQ205ValuesPP {
public:
    CDialogTQ226ValuesPP() : CDialogTQ205ValuesPP(k_tq226_page_rules) {}
};
