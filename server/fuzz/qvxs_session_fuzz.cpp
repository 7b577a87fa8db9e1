// One access-point session over the fuzzer's bytes: text lines and binary
// frames, before and after a login, against a server with one fake device.
// Whatever a client sends, the session ends with a code, inside its buffers
// and the input budget.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/bbuf.h"
#include "common/err.h"
#include "common/comm/fuzz/fuzz_line.h"
#include "common/tests/login_util.h"
#include "server/drivers/qvxs_driver.h"
#include "server/qvxs.h"
#include "server/qvxs_client.h"
#include "server/qvxs_client_limits.h"

namespace {

// The fake device: requests 1 and 2 answer a counter through the queue, 2
// with a progress report first; polls keep it communicating.
int exchange(void *, qvxs_comm_request_t *request) {
    static uint32_t count = 0;
    if (request->progress != nullptr && request->command == 2) {
        int rc = request->progress(request->progress_context, 7, 4, &count);
        if (rc != 0) return rc;
    }
    *static_cast<uint32_t *>(request->output) = ++count;
    return 0;
}

int dispatch(void *, qvxs_comm_request_t *request) {
    return request->command == 1 || request->command == 2 ? exchange(nullptr, request)
                                                            : ERR_INVALID_PARAMETER;
}

const qvxs_request_row_t kRights[] = {qvxs_row_bare(1, QVXS_RIGHT_READ), qvxs_row_bare(2, QVXS_RIGHT_READ)};

int marshal_counter(bbuf_t *s, marshal_mode_t mode, void *record) {
    return marshal_u32(s, mode, static_cast<uint32_t *>(record));
}

int fake_driver(qvxs_device_t *device, uint32_t function, void *args) {
    switch (function) {
    case QVXS_FN_CREATE: {
        auto *a = static_cast<qvxs_device_create_args_t *>(args);
        device->context = nullptr;
        if (std::string(a->type) != "FAKE") return 0;
        device->context = new bbuf_t{};
        qvxs_device_set_state(device, QVXS_STATE_OK);
        return 0;
    }
    case QVXS_FN_DESTROY:
        if (auto *status = static_cast<bbuf_t *>(device->context)) {
            bbuf_free(status);
            delete status;
        }
        device->context = nullptr;
        return 0;
    case QVXS_FN_REQUEST: {
        auto *a = static_cast<qvxs_device_request_args_t *>(args);
        uint32_t output = 0;
        int rc = qvxs_driver_run(a->queue, a->waiter, dispatch, nullptr, a->code, nullptr, &output,
                                 a->progress, a->progress_context);
        if (rc != 0) return rc;
        return qvxs_driver_write_answer(a->answer, marshal_counter, &output);
    }
    case QVXS_FN_POLL: {
        auto *a = static_cast<qvxs_device_poll_args_t *>(args);
        a->interval_sec = 1;
        a->interval_usec = 0;
        return 0;
    }
    case QVXS_FN_RIGHTS:
        return qvxs_request_rights(kRights, sizeof kRights / sizeof kRights[0], args);
    case QVXS_FN_GET_DATA:
        return qvxs_driver_copy_status(device, static_cast<bbuf_t *>(device->context),
                                       static_cast<bbuf_t *>(args));
    case QVXS_FN_VARIABLES:
    case QVXS_FN_SPECIFIC:
        return 0;
    }
    return ERR_INVALID_PARAMETER;
}

const qvxs_driver_entry kTypes[] = {fake_driver, nullptr};

void no_wait(uint32_t) {}

// The server, opened once for the process in a folder of its own: user "u"
// with password "p" and read and write rights (the administration requests
// rebuild the site and scan the machine's ports, too slow to fuzz), and
// the fake device on a line that does not exist.
class Server {
public:
    Server() {
        char folder[] = "/tmp/qvxs_session_fuzz_XXXXXX";
        if (mkdtemp(folder) == nullptr) return;
        folder_ = folder;
        std::ofstream(folder_ + "/qvxs.cfg")
            << "/device/1\nname fake\ntype FAKE\npath serial:qvxs-fuzz-none\n"
            << "/user/1\nlogin u\npassword " << md5_hex("p") << "\nrights w\n";
        qvxs_device_types_replace(kTypes);
        qvxs_client_set_wait_hook(no_wait);
        open_ = qvxs_open(folder, folder, folder) == 0;
        if (open_) comm_register_driver(&fuzz_line::driver);
    }
    ~Server() {
        if (open_) qvxs_close();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    bool open() const { return open_; }

private:
    std::string folder_;
    bool open_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Server server;
    if (!server.open()) __builtin_trap();
    fuzz_line::Line line(data, size);
    if (!line.ok() || comm_open(line.channel(), "fuzz:line", false) != 0) return 0;
    qvxs_client_session(line.channel());
    return 0;
}
