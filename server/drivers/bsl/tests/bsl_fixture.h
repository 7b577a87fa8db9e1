// An MSP430 USB BSL simulator behind the libusb simulator, the loaded BSL
// library, and helpers for images and progress.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/tests/test_folder.h"
#include "server/drivers/bsl/msp430_bsl.h"
#include "server/tests/test_controls.h"
#include "sim/sim_bsl430.h"
#include "sim/sim_line.h"
#include "sim/usb/libusb_sim.h"

// The 1005 messages of an update: percent and text.
struct BslProgress {
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> messages;

    static int Callback(void *context, int32_t value, uint32_t length, const void *data) {
        auto *self = static_cast<BslProgress *>(context);
        if (value != MSP430_BSL_PROGRESS) return 0;
        EXPECT_EQ(static_cast<uint32_t>(MSP430_BSL_PROGRESS_SIZE), length);
        const auto *bytes = static_cast<const uint8_t *>(data);
        std::lock_guard<std::mutex> guard(self->mutex);
        self->messages.emplace_back(bytes[0], std::string(reinterpret_cast<const char *>(bytes + 1)));
        return 0;
    }
    bool Has(const std::string &text) {
        std::lock_guard<std::mutex> guard(mutex);
        for (const auto &m : messages)
            if (m.second == text) return true;
        return false;
    }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<std::string> out;
        for (const auto &m : messages)
            if (!m.second.empty()) out.push_back(m.second);
        return out;
    }
};

// Writes a TI-TXT file of sections (address, bytes) as the file `name` of
// the test's own folder; returns its path.
inline std::string WriteImage(const TestFolder &folder, const std::string &name,
                              const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> &sections) {
    std::string path = folder.File(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto &s : sections) {
        char line[16];
        std::snprintf(line, sizeof line, "@%04X\r\n", s.first);
        out << line;
        for (size_t i = 0; i < s.second.size(); ++i) {
            std::snprintf(line, sizeof line, "%02X", s.second[i]);
            out << line << ((i % 16 == 15 || i + 1 == s.second.size()) ? "\r\n" : " ");
        }
    }
    out << "q\r\n";
    return path;
}

inline std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 31 + seed);
    return v;
}

class BslDevice {
public:
    // The reset is written without an answer: the simulator's thread may
    // still be taking it when the update returns.
    bool WaitResets(uint32_t count) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(sim.Lock());
                if (sim.resets >= count) return sim.resets == count;
            }
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The simulated BSL joins the bus.
    int Plug() {
        int rc = line.Open();
        if (rc == 0) rc = line.Start(&sim);
        if (rc != 0) return rc;
        qvxsim_usb_config config{0x2047, 0x0200, nullptr, "MSP430 USB BSL", nullptr, 1, 9, 1, 0, 0x01, 0x81,
                                 line.SlavePath()};
        number = qvxsim_usb_add(&config);
        return number >= 0 ? 0 : -1;
    }
    // The recorder restarts into its boot loader: the simulated BSL joins
    // the bus the first time, starts again on it after that.
    void Enter() {
        if (number < 0) Plug();
        else sim.EnterBsl();
    }
    // Old firmware whose 32 vectors count up from first: the password they
    // make, as the hex text of a "bsl_password" setting.
    std::string OldVectors(uint8_t first) {
        std::string text;
        for (uint32_t i = 0; i < 32; ++i) {
            sim.memory[0xFFE0 + i] = static_cast<uint8_t>(first + i);
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02X", first + i);
            text += byte;
        }
        return text;
    }
    void Stop() { line.Stop(); }

    SimBsl430 sim;
    SimLine line;
    int number = -1;
};
