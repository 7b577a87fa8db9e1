// Every command of every button logger in every state the logger can be in:
// without the link only "Status" (and the base's id 100); with it, the
// read-outs need data, the start a logger at rest, the stop a mission
// under way, and a model without alarm lists or histogram has no such ids.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "common/records/kapsel_ds1921_records.h"
#include "common/records/kapsel_ds1922_records.h"
#include "common/records/kapsel_ds1923_records.h"
#include "common/records/tq211_records.h"
#include "qvxcwin/client/qvxc.h"
#include "qvxcwin/devices/buttons/CDeviceButton.h"

namespace {

// The record's flags of one state.
struct Flags {
    bool running = false;
    bool key = false;      // TQ-211: armed for the key
    bool waiting = false;  // DS1922/DS1923: waiting for the temperature alarm
    uint32_t rate = 0;
    uint32_t samples = 0;
};

template <typename Block>
void set_common(Block &b, const Flags &f) {
    b.mission_running = f.running;
    b.mission_samples = f.samples;
}

struct Model {
    const char *kind;
    const ButtonModel *model;
    int32_t base;
    std::function<void(void *, const Flags &)> set;
};

const Model kModels[] = {
    {"TQ211", &k_tq211_model, 21100,
     [](void *p, const Flags &f) {
         auto &b = static_cast<tq211_status_t *>(p)->block;
         set_common(b, f);
         b.sample_rate_min = f.rate;
         b.start_on_alarm = f.key;
     }},
    {"KAPSEL_21", &k_ds1921_model, 99900,
     [](void *p, const Flags &f) {
         auto &b = static_cast<kapsel_ds1921_status_t *>(p)->block;
         set_common(b, f);
         b.sample_rate_min = f.rate;
     }},
    {"KAPSEL_22", &k_ds1922_model, 99900,
     [](void *p, const Flags &f) {
         auto &b = static_cast<kapsel_ds1922_status_t *>(p)->block;
         set_common(b, f);
         b.interval_s = f.rate;
         b.waiting_for_alarm = f.waiting;
     }},
    {"KAPSEL_23", &k_ds1923_model, 99900,
     [](void *p, const Flags &f) {
         auto &b = static_cast<kapsel_ds1923_status_t *>(p)->block;
         set_common(b, f);
         b.interval_s = f.rate;
         b.waiting_for_alarm = f.waiting;
     }},
};

// The command offsets 1 to 12 in order: status, alarm lists, histogram,
// history, save, name, clock, (none), start, stop, erase, erase name.
// Each case gives the expected state of each as '1' or '0', per model.
struct Case {
    const char *state;
    int32_t link;
    Flags flags;
    const char *tq211, *ds1921, *ds1922;  // the DS1923 as the DS1922
};

const Case kCases[] = {
    {"no link, logging", 3, {.running = true, .rate = 1, .samples = 7},
     "100000000000", "100000000000", "100000000000"},
    {"no link, at rest", 3, {}, "100000000000", "100000000000", "100000000000"},
    {"at rest", 0, {}, "100001101011", "100001101011", "100001101011"},
    {"at rest, interval set", 0, {.rate = 1}, "100001101011", "100001101011", "100001101011"},
    {"mission ended", 0, {.rate = 1, .samples = 7}, "111111101011", "111111101011", "100111101011"},
    {"logging", 0, {.running = true, .rate = 1, .samples = 7}, "111111100111", "111111100111",
     "100111100111"},
    {"running, no sample yet", 0, {.running = true, .rate = 1}, "100001100111", "100001100111",
     "100001100111"},
    // Only the TQ-211 knows the key: the others are at rest.
    {"armed for the key", 0, {.key = true, .rate = 1}, "100001100111", "100001101011", "100001101011"},
    // Only the DS1922/DS1923 wait for the alarm; the others run without a sample.
    {"waiting for the alarm", 0, {.running = true, .waiting = true, .rate = 1}, "100001100111",
     "100001100111", "100001100111"},
    {"no link, waiting for the alarm", 9, {.running = true, .waiting = true, .rate = 1}, "100000000000",
     "100000000000", "100000000000"},
};

TEST(ButtonCommands, EveryCommandInEveryState) {
    for (const Model &m : kModels) {
        qvxc_device_t context;
        memset(&context, 0, sizeof context);
        ASSERT_EQ(0, qvxc_device_open(&context, 1, m.kind, m.kind, "1")) << m.kind;
        {
            CDeviceButton device(&context, nullptr, *m.model);
            for (const Case &c : kCases) {
                SCOPED_TRACE(std::string(m.kind) + ": " + c.state);
                qvxc_device_lock(&context);
                context.link_state = c.link;
                m.set(context.status, c.flags);
                qvxc_device_unlock(&context);
                const std::string expected = m.model == &k_tq211_model    ? c.tq211
                                             : m.model == &k_ds1921_model ? c.ds1921
                                                                          : c.ds1922;
                std::string enabled;
                for (int32_t offset = 1; offset <= 12; offset++)
                    enabled += device.IsCommandEnabled(m.base + offset) ? '1' : '0';
                EXPECT_EQ(expected, enabled);
                // Outside the block: the base's rule, whatever the state.
                EXPECT_TRUE(device.IsCommandEnabled(100));
                EXPECT_FALSE(device.IsCommandEnabled(m.base + 13));
                EXPECT_FALSE(device.IsCommandEnabled(m.base));
            }
        }
        qvxc_device_close(&context);
    }
}

}  // namespace
