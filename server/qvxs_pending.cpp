// Defaults for the site, the request dispatch and the client manager, weak
// so that the modules that implement them replace them at link time. With
// these the server opens with an empty site and no access point.
#include "common/err.h"
#include "server/qvxs.h"

__attribute__((weak)) int qvxs_site_create(cfg_tree_t *) { return 0; }
__attribute__((weak)) int qvxs_site_destroy() { return 0; }
__attribute__((weak)) qvxs_site_t *qvxs_get_site() { return nullptr; }
__attribute__((weak)) uint8_t qvxs_get_global_flag() { return 0; }
__attribute__((weak)) int qvxs_client_manager_open(cfg_tree_t *, qvxs_call_fn) { return 0; }
__attribute__((weak)) int qvxs_client_manager_close() { return 0; }

__attribute__((weak)) int qvxs_call(qvxs_request_t *request) {
    if (request == nullptr) return qvxs_report_error(QVXS_ERR_COMMAND, ERR_INVALID_PARAMETER, nullptr);
    return qvxs_report_error(QVXS_ERR_COMMAND, ERR_INVALID_PARAMETER, "invalid command: %u",
                             request->command);
}
