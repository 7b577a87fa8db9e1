// What a request's progress callback reported, for tests of the drivers:
// every value, the percentages that come as the data of value 2, and 995
// (cancel) as the answer to the value cancel_at.
#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

struct ProgressLog {
    std::mutex mutex;
    std::vector<int32_t> values;
    std::vector<int32_t> percents;  // data of value 2
    int32_t cancel_at = 0x7FFFFFFF;

    static int Callback(void *context, int32_t value, uint32_t length, const void *data) {
        auto *self = static_cast<ProgressLog *>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->values.push_back(value);
        if (value == 2 && length == 4) {
            int32_t p;
            memcpy(&p, data, 4);
            self->percents.push_back(p);
        }
        return value == self->cancel_at ? 995 : 0;
    }
    std::vector<int32_t> Values() {
        std::lock_guard<std::mutex> lock(mutex);
        return values;
    }
    // The retries a request announced.
    std::vector<int32_t> Negatives() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int32_t> out;
        for (int32_t v : values)
            if (v < 0) out.push_back(v);
        return out;
    }
};
