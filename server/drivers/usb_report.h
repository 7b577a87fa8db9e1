// Steps the USB recorders share: frames cut into 64-byte reports (0x3F, the
// count of frame bytes, up to 62 of them), read back whole however a
// transfer splits them, and the retry steps of one exchange. Frame layouts,
// CRCs and waits stay the model's own.
#pragma once
#include <cstdint>

#include "common/comm/comm.h"
#include "server/qvx700s.h"

enum : uint32_t {
    USB_REPORT_SIZE = 64,
    USB_REPORT_DATA = 62,  // frame bytes a report carries
};

// Report index of a frame of length bytes, the unused rest zero.
void usb_report_of(const uint8_t *frame, uint32_t length, uint32_t index,
                   uint8_t report[USB_REPORT_SIZE]);
// Reads one whole report, gathering pieces a transfer may split; the later
// pieces wait only for what is left of timeout_ms.
int usb_report_read(comm_channel_t *channel, uint8_t report[USB_REPORT_SIZE], int32_t timeout_ms);
// Writes the frame in ceil(length / 62) reports, each within timeout_ms.
int usb_reports_send(comm_channel_t *channel, const uint8_t *frame, uint32_t length,
                     int32_t timeout_ms);
// Reads reports until want frame bytes are in frame (room for want rounded
// up to whole reports of 62); *have counts the bytes gathered.
int usb_reports_gather(comm_channel_t *channel, uint32_t want, uint8_t *frame, int32_t timeout_ms,
                       uint32_t *have);
// Reads and drops what the device still sends, then flushes the channel;
// with stop_when_empty a read that brings nothing ends it as an error does.
void usb_reports_drain(comm_channel_t *channel, bool stop_when_empty);

// The start of retry attempt (from 1) of attempts after a failure result:
// tells the progress callback the share of attempts used as a negative
// percentage, pauses 50 ms after bad data and 200 ms after anything else,
// and drains. The callback's answer, which ends the retries when not 0.
int usb_retry_begin(qvxs_progress_fn progress, void *context, int32_t attempt, int32_t attempts,
                    int result, comm_channel_t *channel, bool stop_when_empty);
