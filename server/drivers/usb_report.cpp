#include "server/drivers/usb_report.h"

#include <cstring>

#include "common/err.h"
#include "common/sys.h"
#include "server/drivers/proto_util.h"

namespace {

constexpr int32_t kDrainTimeoutMs = 20;
constexpr int kDrainReads = 102;

}  // namespace

void usb_report_of(const uint8_t *frame, uint32_t length, uint32_t index,
                   uint8_t report[USB_REPORT_SIZE]) {
    std::memset(report, 0, USB_REPORT_SIZE);
    uint32_t start = index * USB_REPORT_DATA;
    uint32_t n = start >= length ? 0 : length - start;
    if (n > USB_REPORT_DATA) n = USB_REPORT_DATA;
    report[0] = 0x3F;
    report[1] = static_cast<uint8_t>(n);
    if (n > 0) std::memcpy(report + 2, frame + start, n);
}

int usb_report_read(comm_channel_t *channel, uint8_t report[USB_REPORT_SIZE], int32_t timeout_ms) {
    uint32_t have = 0;
    uint64_t deadline = sys_tick_count64() + static_cast<uint64_t>(timeout_ms);
    while (have < USB_REPORT_SIZE) {
        uint64_t now = sys_tick_count64();
        int32_t left = now >= deadline ? 0 : static_cast<int32_t>(deadline - now);
        if (have > 0 && left == 0) return ERR_TIMEOUT;
        uint32_t n = USB_REPORT_SIZE - have;
        int rc = comm_read(channel, &n, report + have, have == 0 ? timeout_ms : left);
        have += n;
        if (rc != 0) return rc;
        if (n == 0 && left == 0) return ERR_TIMEOUT;
    }
    return 0;
}

int usb_reports_send(comm_channel_t *channel, const uint8_t *frame, uint32_t length,
                     int32_t timeout_ms) {
    uint32_t reports = (length + USB_REPORT_DATA - 1) / USB_REPORT_DATA;
    for (uint32_t i = 0; i < reports; ++i) {
        uint8_t report[USB_REPORT_SIZE];
        usb_report_of(frame, length, i, report);
        uint32_t n = USB_REPORT_SIZE;
        int rc = comm_write(channel, &n, report, timeout_ms);
        if (rc != 0) return rc;
        if (n != USB_REPORT_SIZE) return ERR_TIMEOUT;
    }
    return 0;
}

int usb_reports_gather(comm_channel_t *channel, uint32_t want, uint8_t *frame, int32_t timeout_ms,
                       uint32_t *have) {
    *have = 0;
    while (*have < want) {
        uint8_t report[USB_REPORT_SIZE];
        int rc = usb_report_read(channel, report, timeout_ms);
        if (rc != 0) return rc;
        std::memcpy(frame + *have, report + 2, USB_REPORT_DATA);
        *have += USB_REPORT_DATA;
    }
    return 0;
}

void usb_reports_drain(comm_channel_t *channel, bool stop_when_empty) {
    for (int i = 0; i < kDrainReads; ++i) {
        uint8_t report[USB_REPORT_SIZE];
        uint32_t n = USB_REPORT_SIZE;
        if (comm_read(channel, &n, report, kDrainTimeoutMs) != 0) break;
        if (stop_when_empty && n == 0) break;
    }
    comm_flush(channel);
}

int usb_retry_begin(qvxs_progress_fn progress, void *context, int32_t attempt, int32_t attempts,
                    int result, comm_channel_t *channel, bool stop_when_empty) {
    int answer = proto_retry(progress, context, attempt, attempts, channel,
                             result == ERR_INVALID_DATA ? 50 : 200);
    if (answer != 0) return answer;
    usb_reports_drain(channel, stop_when_empty);
    return 0;
}
