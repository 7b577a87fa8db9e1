/*
 * Puts a simulator on a line, opens a site with one device on it and wraps that device in a
 * CDeviceMeter, then waits until it reports logged data.
 */
#include "qvxcwin/devices/meters/tests/meter_site_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/tests/test_wait.h"
#include "qvxcwin/devices/common/tests/one_device_site.h"
#include "sim/sim_tq251.h"

std::vector<uint8_t> Tq251PressureImage() {
    std::vector<uint8_t> image(SimTq251::kMemorySize, 0xFF);
    const uint8_t page[] = {0x00, 0x90, 0x01, 0x00, 0x00, 0x00, 0x64, 0x00, 0x3C, 0x27, 0x94, 0x27, 0x95};
    std::copy(std::begin(page), std::end(page), image.begin());
    return image;
}

void MeterSimSite::Start(SimDevice &sim, const char *type, const MeterModel &model) {
    ASSERT_EQ(0, line.Open());
    ASSERT_EQ(0, line.Start(&sim));
    qvxc_device_t *context = OpenOneDeviceSite(site, folder, "miernik", type, line.ChannelPath());
    ASSERT_NE(nullptr, context);
    device = std::make_unique<CDeviceMeter>(context, nullptr, model);
    ASSERT_TRUE(eventually([&] {
        // Fills of 0 and 0xFFFF both count as no data, so an empty simulator fails here.
        const std::optional<MeterStatus> s = device->Status();
        return device->IsCommunicating() && s && s->memory_fill != 0 && s->memory_fill != 0xFFFF;
    }));
}

// Reverse order of Start: the device uses the site's context, the site the line.
void MeterSimSite::Stop() {
    device.reset();
    qvxc_site_close(&site);
    line.Stop();
}
