#include "qvxcwin/devices/meters/tests/meter_site_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/tests/test_wait.h"
#include "sim/sim_tq251.h"

namespace {

int owner_callback(void *) { return 0; }

}  // namespace

std::vector<uint8_t> Tq251PressureImage() {
    std::vector<uint8_t> image(SimTq251::kMemorySize, 0xFF);
    const uint8_t page[] = {0x00, 0x90, 0x01, 0x00, 0x00, 0x00, 0x64, 0x00, 0x3C, 0x27, 0x94, 0x27, 0x95};
    std::copy(std::begin(page), std::end(page), image.begin());
    return image;
}

void MeterSimSite::Start(SimDevice &sim, const char *type, const MeterModel &model) {
    ASSERT_EQ(0, line.Open());
    ASSERT_EQ(0, line.Start(&sim));
    folder.Write("qvxs.cfg", std::string("/site\nname lab\n/device\ntimeout 2000\nerror_retries 2\n/device/1\n") +
                                 "name miernik\ntype " + type + "\npath " + line.ChannelPath() + "\n");
    std::memset(&site, 0, sizeof site);
    qvxc_site_reset(&site);
    ASSERT_EQ(0, qvxc_site_open_dll(&site, owner_callback, nullptr, folder.path().c_str(), folder.path().c_str(),
                                    folder.path().c_str()));
    list_node_t *cursor = nullptr;
    qvxc_device_t *context = qvxc_site_device_first(&site, &cursor);
    ASSERT_NE(nullptr, context);
    device = std::make_unique<CDeviceMeter>(context, nullptr, model);
    ASSERT_TRUE(eventually([&] {
        const std::optional<MeterStatus> s = device->Status();
        return device->IsCommunicating() && s && s->memory_fill != 0 && s->memory_fill != 0xFFFF;
    }));
}

void MeterSimSite::Stop() {
    device.reset();
    qvxc_site_close(&site);
    line.Stop();
}
