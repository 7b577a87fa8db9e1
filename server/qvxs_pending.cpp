// Defaults for the device scan and the serial-port list, weak so that the
// modules that implement them replace them at link time.
#include "common/err.h"
#include "server/qvxs.h"

namespace {
int not_served(qvxs_request_t *request) {
    return qvxs_report_error(QVXS_ERR_COMMAND, ERR_INVALID_PARAMETER, "invalid command: %u",
                             request->command);
}
}  // namespace

__attribute__((weak)) int qvxs_scan_request(qvxs_request_t *request) { return not_served(request); }
__attribute__((weak)) int qvxs_port_list_request(qvxs_request_t *request) {
    return not_served(request);
}
