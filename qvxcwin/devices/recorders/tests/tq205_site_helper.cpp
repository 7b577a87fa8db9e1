/*
 * Runs a simulated recorder from its USB line up to a polled device object, and takes it down
 * again. Start fills the simulator with five samples and its settings before the line serves it,
 * then plugs it in, opens the site and waits for a status covering the whole log. Stop works from
 * the top down: device objects first, since they were built on the contexts, then the site, and
 * the line last.
 */
#include "qvxcwin/devices/recorders/tests/tq205_site_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <optional>

#include "common/records/tq205_records.h"
#include "qvxcwin/devices/common/tests/one_device_site.h"
#include "server/tests/test_util.h"

void Tq205SimSite::Start() {
    ASSERT_EQ(0, line.Open());
    SimTq205Head head;
    head.type[0] = 2;  // T, 0.1 °C
    head.type[1] = 3;  // RH
    head.value[0] = 215;
    head.value[1] = 500;
    head.write_page = 1;
    sim.SetHead(head);
    // T 12.0, 9.0, 8.0, 11.0, 11.5 with RH beside, a minute apart.
    sim.SetPage(0, 0xFC, 1, 1000, {120, 500, 90, 510, 80, 520, 110, 530}, 4);
    // The fifth sample goes to page -1 and starts at minute 1004, right after the four of page 0.
    sim.SetPage(-1, 0xFC, 1, 1004, {115, 540}, 1);
    tq205_settings_t settings{};
    settings.interval_min = 1;
    settings.w2_low_bits[0] = 1;
    settings.channel_w14[0] = 100;  // T below 10.0
    std::memcpy(settings.w64, "Misja", 5);
    {
        std::lock_guard<std::mutex> guard(sim.Lock());
        tq205_settings_encode(&settings, sim.settings);
    }
    ASSERT_EQ(0, line.Start(&sim));
    ASSERT_LE(0, usb_plug_recorder(line, "QELTRO", "QELTRO TQ-205"));

    qvxc_device_t *context = OpenOneDeviceSite(site, folder, "rec", "TQ205", "usb:libusb/2047/0A46////1/0/1/129/0");
    ASSERT_NE(nullptr, context);
    device = std::make_unique<CDeviceTQ205>(context, nullptr);
    // A device the server does not have: its requests fail.
    ASSERT_EQ(0, qvxc_device_open(&ghost_context, 99, "ghost", "TQ205", "ghost"));
    ghost_context.session = &site.session;
    ghost_context.site = &site;
    ghost = std::make_unique<CDeviceTQ205>(&ghost_context, nullptr);
    // Until the polls have read the status with its memory range.
    ASSERT_TRUE(eventually([&] {
        // The last sample lies four intervals after the first: 4 * 60 = 240 s.
        const std::optional<Tq205Status> s = device->CopyStatus();
        return device->IsCommunicating() && s && s->IsValid() && s->Byte(280) != 0 && s->U32(276) == kFirst + 240;
    }));
}

void Tq205SimSite::Stop() {
    device.reset();
    ghost.reset();
    qvxc_site_close(&site);
    qvxc_device_close(&ghost_context);
    line.Stop();
}
