// A logger over a readout context of its own whose requests are recorded
// instead of run, and the fixture that holds such a context with the client
// settings in a private folder and scripted prompts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qvxcwin/app/ClientConfig.h"
#include "qvxcwin/devices/common/tests/device_context_test.h"
#include "qvxcwin/devices/common/tests/recording_device.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/TempFolder.h"

// A test sets the model's dialogs on the device it makes (Dialogs()).
template <typename Device>
class LoggerDeviceTest : public DeviceContextTest {
protected:
    // The context of a device of the server's kind name, its link up.
    void Open(const char *kind) {
        GetClientConfig().Load(folder.path());
        OpenContext(kind, kind);
    }
    // The status record as the device reported it.
    template <typename Record>
    void SetRecord(const Record &record) {
        qvxc_device_lock(&context);
        *static_cast<Record *>(context.status) = record;
        qvxc_device_unlock(&context);
    }

    // Whether each command from base+1 to base+last is enabled, as '1' or
    // '0' in order: one text that a table of states can state whole.
    static std::string Enabled(Device &device, int32_t base, int32_t last) {
        std::string enabled;
        for (int32_t offset = 1; offset <= last; offset++)
            enabled += device.IsCommandEnabled(base + offset) ? '1' : '0';
        return enabled;
    }

    // Without the link only the Status window (the block's first command)
    // is offered, whatever the memory holds; past the block's last command
    // the base's rule holds.
    void ExpectOfflineOnlyStatusAndBaseBeyond(Device &device, int32_t base, int32_t last) {
        Link(3);
        EXPECT_EQ("1" + std::string(static_cast<size_t>(last - 1), '0'), Enabled(device, base, last));
        Link(0);
        EXPECT_FALSE(device.IsCommandEnabled(base + last + 1));
        EXPECT_TRUE(device.IsCommandEnabled(100));
    }

    // A command that would lose kept data: No sends nothing, and a Yes
    // whose erase (request code erase) fails sends no write.
    template <typename Recorder>
    void ExpectNoAndAFailedEraseWriteNothing(Recorder &device, int command, uint32_t erase) {
        device.sent.clear();
        prompt.AnswerMessage(wxID_NO);
        EXPECT_FALSE(device.OnCommand(command));
        EXPECT_TRUE(device.sent.empty());
        prompt.AnswerMessage(wxID_YES);
        device.answers = {false};
        EXPECT_FALSE(device.OnCommand(command));
        EXPECT_EQ((std::vector<uint32_t>{erase}), device.Codes());
    }

    TempFolder folder;
    ScriptedPrompt prompt;
};
