// The single entry of every request: rights check and the commands 128-142.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/cfg_tree.h"
#include "common/err.h"
#include "common/sys.h"
#include "server/drivers/qvxs_driver.h"
#include "server/qvxs.h"
#include "server/qvxs_site.h"
#include "server/qvxs_user.h"

namespace {

// Takes a request through one path: qvxs_call finds the right its command needs, compares it with
// the rights the request carries, and dispatch picks the handler. Handlers that read the site run
// inside using_site, and those that scan or replace it inside rebuilding_site, so the two kinds
// exclude each other. The settings are reached through the lock and unlock pair, whose unlock also
// writes the file. Answers are built in the request's own buffer, and a failure sets the last
// error and returns its code.
enum : uint32_t {
    CMD_END = 128,
    CMD_BANNER = 129,
    CMD_LOGIN = 130,
    CMD_DEVICE_LIST = 131,
    CMD_DEVICE_REQUEST = 132,
    CMD_DEVICE_STATES = 133,
    CMD_VARIABLES = 134,
    CMD_CONFIG_TEXT = 135,
    CMD_REPLACE_REBUILD = 136,
    CMD_CLIENTS = 138,
    CMD_SCAN = 139,
    CMD_PORTS = 140,
    CMD_REPLACE = 142,
};

// No bits needed means the test in qvxs_call passes for any caller, so a client without rights can
// still fetch the banner and log in.
constexpr uint32_t kNoRight = 0;
constexpr uint32_t kUnknown = 0xFFFFFFFF;

// Must be kept in step with dispatch. A command added only there is refused as unknown, and one
// added only here ends in dispatch's internal error. Numbers within the range but without a case,
// such as 137, are unknown too.
uint32_t needed_right(uint32_t command) {
    switch (command) {
    case CMD_END:
    case CMD_BANNER:
    case CMD_LOGIN: return kNoRight;
    case CMD_DEVICE_LIST:
    case CMD_DEVICE_REQUEST:
    case CMD_DEVICE_STATES:
    case CMD_VARIABLES:
    case CMD_CONFIG_TEXT: return QVXS_RIGHT_READ;
    case CMD_REPLACE_REBUILD:
    case CMD_CLIENTS:
    case CMD_SCAN:
    case CMD_PORTS:
    case CMD_REPLACE: return QVXS_RIGHT_ADMIN;
    default: return kUnknown;
    }
}

int fill_failed(int rc) { return qvxs_report_error(QVXS_ERR_SYSTEM, rc, nullptr); }

int bad_input() { return qvxs_report_error(QVXS_ERR_COMMAND, ERR_INVALID_DATA, nullptr); }

// The bytes as the whole answer. A request without an answer stream gets
// none.
int answer_bytes(bbuf_t *answer, const void *bytes, uint32_t length) {
    if (answer == nullptr) return 0;
    int rc = bbuf_alloc(answer, length);
    if (rc == 0) rc = bbuf_write_bytes(answer, bytes, length);
    return rc != 0 ? fill_failed(rc) : 0;
}

// The text and its NUL; the length counts the NUL only when asked to.
int answer_text(bbuf_t *answer, const std::string &text, bool count_nul) {
    int rc = answer_bytes(answer, text.c_str(), uint32_t(text.size() + 1));
    // For "ab" three bytes are written and the length is set back to 2, so the NUL stays in the
    // buffer behind the counted text.
    if (rc == 0 && answer != nullptr && !count_nul) answer->length = uint32_t(text.size());
    return rc;
}

// Where the NUL that ends the text at offset lies; false when none lies
// within the input's length.
bool find_nul(const bbuf_t *input, uint32_t offset, uint32_t *at) {
    if (input == nullptr || input->start == nullptr) return false;
    for (uint32_t i = offset; i < input->length; ++i)
        if (input->start[i] == 0) {
            *at = i;
            return true;
        }
    return false;
}

// Runs body while the request uses the site.
template <typename F>
int using_site(F body) {
    // The site is fetched after the use has begun, because a rebuild could otherwise replace it
    // between the two steps. The pointer holds for the length of body and must not be kept. An
    // exception ends the use first and then goes on to qvxs_call; without that a later rebuild
    // would wait for a request that is gone.
    qvxs_site_use_begin();
    int rc;
    try {
        rc = body(qvxs_get_site());
    } catch (...) {
        qvxs_site_use_end();
        throw;
    }
    qvxs_site_use_end();
    return rc;
}

// Runs body with the site to itself: requests in flight end first, new
// ones wait until it is done.
template <typename F>
int rebuilding_site(F body) {
    // When the begin is refused, body does not run and there is no end to call.
    if (!qvxs_site_rebuild_begin())
        return qvxs_report_error(QVXS_ERR_INTERNAL, ERR_INTERNAL, "internal error.");
    int rc;
    try {
        rc = body();
    } catch (...) {
        qvxs_site_rebuild_end();
        throw;
    }
    qvxs_site_rebuild_end();
    return rc;
}

// Visits the groups in list order and the devices of each group in theirs, so 131 and 133 list an
// unchanged site in the same order. visit cannot stop the walk; callers keep an rc and do nothing
// once it is set.
template <typename F>
void each_device(qvxs_site_t *site, F visit) {
    for (list_node_t *g = list_begin(&site->groups); g != nullptr; g = list_node_next(g)) {
        auto *group = static_cast<qvxs_group_t *>(list_node_data(g));
        for (list_node_t *d = list_begin(&group->devices); d != nullptr; d = list_node_next(d))
            visit(static_cast<qvxs_device_t *>(list_node_data(d)));
    }
}

int login(qvxs_request_t *request) {
    uint32_t user_end = 0, password_end = 0;
    // The input is two texts, each with its NUL. For "bob", NUL, "pw", NUL the first ends at 3, so
    // the password starts at 4 and ends at 6. Both ends must lie within the input before either is
    // read as a C string.
    if (!find_nul(request->input, 0, &user_end) ||
        !find_nul(request->input, user_end + 1, &password_end))
        return bad_input();
    const char *user = reinterpret_cast<const char *>(request->input->start);
    uint8_t rights = qvxs_user_login(user, user + user_end + 1);
    request->rights = rights;
    return answer_bytes(request->answer, &rights, 1);
}

int device_list(qvxs_request_t *request) {
    return using_site([&](qvxs_site_t *site) {
        std::string text;
        char line[64];
        each_device(site, [&](qvxs_device_t *device) {
            // Only the number goes through the fixed buffer. The type and the name are appended to
            // the string, so their length cannot cut a line short.
            snprintf(line, sizeof line, "%d ", int(device->number));
            text += line;
            text += device->type;
            text += ' ';
            text += device->name;
            text += '\n';
        });
        return answer_text(request->answer, text, false);
    });
}

int device_request(qvxs_request_t *request) {
    return using_site([&](qvxs_site_t *site) {
        qvxs_device_t *device = qvxs_site_find_device(site, request->device);
        if (device == nullptr)
            return qvxs_report_error(QVXS_ERR_COMMAND, ERR_INVALID_PARAMETER, nullptr);
        // A second check after the one in qvxs_call, which asked just for the right to read: the
        // driver may need more, depending on the argument.
        uint32_t needed = qvxs_driver_needed_rights(device, request->argument);
        if ((request->rights & needed) != needed)
            return qvxs_report_error(QVXS_ERR_ACCESS_DENIED, 0, nullptr);
        // Stands in when the request has no answer buffer, so that the driver is always given one;
        // whatever lands in it is dropped.
        bbuf_t scratch;
        bbuf_zero(&scratch);
        qvxs_device_request_args_t args = {
            request->argument, request->input,
            request->answer != nullptr ? request->answer : &scratch,
            request->progress, request->progress_context,
            nullptr,           &device->group->queue,
            request->rights,
        };
        int rc = qvxs_device_call(device, QVXS_FN_REQUEST, &args);
        bbuf_free(&scratch);
        return rc;
    });
}

// Fills the snapshot slots; under the site lock, which serialises 133.
int take_snapshot(qvxs_site_t *site) {
    uint32_t visited = 0;
    int rc = 0;
    each_device(site, [&](qvxs_device_t *device) {
        if (rc != 0) return;
        // Devices beyond the slots are counted but not stored. With a device_count of 3 and 4
        // devices in the lists, visited ends at 4, and the check after the walk turns the mismatch
        // into an error. Too few devices fail there as well.
        if (visited >= site->device_count) {
            ++visited;
            return;
        }
        qvxs_site_slot_t *slot = &site->slots[visited++];
        slot->number = device->number;
        // The state before the status: a poll stores the status first.
        slot->state = qvxs_device_get_state(device);
        slot->model = uint8_t(device->model);
        slot->flag1 = device->flag1;
        slot->flag2 = device->flag2;
        rc = qvxs_device_call(device, QVXS_FN_GET_DATA, &slot->status);
    });
    if (rc != 0) return rc;
    if (visited != site->device_count)
        return qvxs_report_error(QVXS_ERR_INTERNAL, ERR_INTERNAL, "internal error.");
    return 0;
}

int device_states(qvxs_request_t *request) {
    return using_site([&](qvxs_site_t *site) {
        // Held until the answer is written, not just while the slots are filled, because every 133
        // request uses the same slots.
        lock_enter(&site->lock);
        int rc = take_snapshot(site);
        if (rc == 0 && request->answer != nullptr) {
            uint32_t size = 0;
            // Each device takes 11 bytes, two 32-bit values and three single bytes, plus its
            // status if its state is OK. One device that is OK with a 20-byte status and one that
            // is not make 31 + 11 = 42. The loop below must write by the same rule.
            for (uint32_t i = 0; i < site->device_count; ++i)
                size += 11 + (site->slots[i].state == QVXS_STATE_OK ? site->slots[i].status.length
                                                                    : 0);
            bbuf_t *a = request->answer;
            rc = bbuf_alloc(a, size);
            for (uint32_t i = 0; i < site->device_count && rc == 0; ++i) {
                const qvxs_site_slot_t &slot = site->slots[i];
                bbuf_write_u32(a, slot.number);
                bbuf_write_u32(a, uint32_t(slot.state));
                bbuf_write_u8(a, slot.model);
                bbuf_write_u8(a, slot.flag1);
                bbuf_write_u8(a, slot.flag2);
                if (slot.state == QVXS_STATE_OK)
                    bbuf_write_bytes(a, slot.status.start, slot.status.length);
                rc = bbuf_error(a);
            }
            if (rc != 0) rc = fill_failed(rc);
        }
        lock_leave(&site->lock);
        return rc;
    });
}

int variables(qvxs_request_t *request) {
    return using_site([&](qvxs_site_t *site) {
        qvxs_site_var_table_t *table = &site->variables;
        qvxs_site_var_lock(table);
        // Clears what an earlier request left in flag1 before the devices are called.
        for (list_node_t *n = list_begin(&table->vars); n != nullptr; n = list_node_next(n))
            static_cast<qvxs_site_var_t *>(list_node_data(n))->flag1 = 0;
        int rc = 0;
        each_device(site, [&](qvxs_device_t *device) {
            if (rc == 0) rc = qvxs_device_call(device, QVXS_FN_VARIABLES, table);
        });
        if (rc == 0 && request->answer != nullptr) {
            bbuf_t *a = request->answer;
            // Counted after the device calls, so that entries they add to the table are covered.
            // The seven writes below must add up to QVXS_SITE_VAR_SIZE for each variable.
            rc = bbuf_alloc(a, list_count(&table->vars) * uint32_t(QVXS_SITE_VAR_SIZE));
            for (list_node_t *n = list_begin(&table->vars); n != nullptr && rc == 0;
                 n = list_node_next(n)) {
                auto *var = static_cast<qvxs_site_var_t *>(list_node_data(n));
                bbuf_write_bytes(a, var->name, sizeof var->name);
                bbuf_write_bytes(a, var->alias, sizeof var->alias);
                bbuf_write_bytes(a, var->text1, sizeof var->text1);
                bbuf_write_bytes(a, var->text2, sizeof var->text2);
                bbuf_write_u8(a, var->flag1);
                bbuf_write_u8(a, var->flag2);
                bbuf_write_u8(a, var->flag3);
                rc = bbuf_error(a);
            }
            if (rc != 0) rc = fill_failed(rc);
        }
        qvxs_site_var_unlock(table);
        return rc;
    });
}

// The settings as text; the password digests only for an administrator.
int config_text(qvxs_request_t *request) {
    cfg_tree_t *settings = qvxs_settings_lock();
    char *text = nullptr;
    int rc;
    if ((request->rights & QVXS_RIGHT_ADMIN) != 0) {
        rc = cfg_to_text(settings, &text);
    } else {
        // The sections are deleted from a copy. Deleted from the settings themselves, the users
        // would be gone from the server, and the unlock could save the loss to the file.
        cfg_tree_t shown;
        cfg_zero(&shown);
        rc = cfg_init(&shown);
        if (rc == 0) rc = cfg_copy(&shown, settings);
        if (rc == 0) {
            cfg_section_delete(&shown, "user");
            cfg_section_delete(&shown, "default_admin");
            rc = cfg_to_text(&shown, &text);
        }
        cfg_free(&shown);
    }
    qvxs_settings_unlock();
    if (rc != 0) return fill_failed(rc);
    rc = answer_text(request->answer, text, true);
    free(text);
    return rc;
}

// The configuration text of 136 and 142, parsed into a tree of its own;
// its users must be usable as a login reads them.
int parse_input(const qvxs_request_t *request, cfg_tree_t *tree) {
    // The parser reads up to a NUL, so one must lie within the input. The caller zeroes the tree
    // beforehand and frees it afterwards, whether this succeeds or not.
    uint32_t end = 0;
    if (!find_nul(request->input, 0, &end)) return bad_input();
    int rc = cfg_init(tree);
    if (rc == 0) rc = cfg_parse(tree, reinterpret_cast<const char *>(request->input->start));
    if (rc != 0) return qvxs_report_error(QVXS_ERR_SYSTEM, rc, nullptr);
    return qvxs_user_check(tree);
}

// The settings become the new tree and are saved; when the file cannot be
// written they are put back as they were (the file is replaced only by a
// whole new one).
int commit_settings(const cfg_tree_t *fresh) {
    cfg_tree_t old;
    cfg_zero(&old);
    cfg_tree_t *settings = qvxs_settings_lock();
    // Kept so that a rollback can also put the flag back: the second unlock then writes the file
    // again only if a change was already waiting before this call.
    bool was_modified = cfg_is_modified(settings);
    int rc = cfg_init(&old);
    if (rc == 0) rc = cfg_copy(&old, settings);
    if (rc == 0) rc = cfg_copy(settings, fresh);
    if (rc != 0) {
        qvxs_settings_unlock();
        cfg_free(&old);
        return qvxs_report_error(QVXS_ERR_SYSTEM, rc, nullptr);
    }
    // This unlock is what writes the file, so its result decides whether the new settings stay. A
    // failed write has been reported with code 0 there, which is why the rollback ends with a
    // report that carries a real code.
    rc = qvxs_settings_unlock();
    if (rc != 0) {
        settings = qvxs_settings_lock();
        cfg_copy(settings, &old);
        settings->modified = was_modified;
        qvxs_settings_unlock();
        rc = qvxs_report_error(QVXS_ERR_SYSTEM, rc, nullptr);
    }
    cfg_free(&old);
    return rc;
}

// Keeps the calling thread's last error across the steps that put the old
// site back.
struct saved_error_t {
    int code = 0, inner = 0, extra = 0;
    std::string text;
    void save() {
        const char *t = nullptr;
        err_get(&code, &inner, &extra, &t);
        // Copied, since the steps that follow may set errors of their own and overwrite the text
        // behind the pointer.
        text = t != nullptr ? t : "";
    }
    int restore() const {
        err_set(code, inner, extra, "%s", text.c_str());
        return code;
    }
};

int replace_and_rebuild(qvxs_request_t *request) {
    cfg_tree_t fresh;
    cfg_zero(&fresh);
    // Parsed and checked before the site is touched, so a bad text is refused while the old site
    // keeps running.
    int rc = parse_input(request, &fresh);
    if (rc == 0) {
        rc = rebuilding_site([&] {
            // The old site goes first, because the new one may use the same ports.
            qvxs_site_destroy();
            // Lets the ports of the old site close.
            sys_sleep(100);
            // Built from the new tree while the settings still hold the old one. They are replaced
            // only once the new site stands, which is what makes the way back below possible.
            int result = qvxs_site_create(&fresh);
            if (result == 0) {
                result = commit_settings(&fresh);
                if (result == 0) return 0;
            }
            // The old site comes back from the settings, which are unchanged.
            saved_error_t error;
            error.save();
            // Takes down the new site, whether its creation failed or its settings could not be
            // saved.
            qvxs_site_destroy();
            cfg_tree_t *settings = qvxs_settings_lock();
            qvxs_site_create(settings);
            qvxs_settings_unlock();
            // The client must read why the new configuration was refused, not what happened while
            // the old site was put back.
            error.restore();
            return result;
        });
    }
    cfg_free(&fresh);
    return rc;
}

// Stores and saves the new configuration without rebuilding, so the running site and the settings
// can differ until a site is next created from them.
int replace(qvxs_request_t *request) {
    cfg_tree_t fresh;
    cfg_zero(&fresh);
    int rc = parse_input(request, &fresh);
    // Not built now, the new devices must still be ones the next start can
    // build.
    if (rc == 0) rc = qvxs_site_check(&fresh);
    // The running site keeps its devices, so requests in flight go on: the
    // settings lock alone keeps readers from a tree half replaced.
    if (rc == 0) rc = commit_settings(&fresh);
    cfg_free(&fresh);
    return rc;
}

int dispatch(qvxs_request_t *request) {
    switch (request->command) {
    // The code itself is the message: it tells the caller that the session is over, and no answer
    // is written.
    case CMD_END: return qvxs_report_error(QVXS_ERR_END_OF_SESSION, 0, nullptr);
    case CMD_BANNER: return answer_text(request->answer, qvxs_get_banner(), true);
    case CMD_LOGIN: return login(request);
    case CMD_DEVICE_LIST: return device_list(request);
    case CMD_DEVICE_REQUEST: return device_request(request);
    case CMD_DEVICE_STATES: return device_states(request);
    case CMD_VARIABLES: return variables(request);
    case CMD_CONFIG_TEXT: return config_text(request);
    case CMD_REPLACE_REBUILD: return replace_and_rebuild(request);
    case CMD_CLIENTS: return qvxs_client_list_request(request);
    // The guard is applied here, so the scan's own code runs with the site already reserved.
    case CMD_SCAN: return rebuilding_site([&] { return qvxs_scan_request(request); });
    case CMD_PORTS: return qvxs_port_list_request(request);
    case CMD_REPLACE: return replace(request);
    }
    return qvxs_report_error(QVXS_ERR_INTERNAL, ERR_INTERNAL, "internal error.");
}

}  // namespace

int qvxs_call(qvxs_request_t *request) {
    if (request == nullptr) return qvxs_report_error(QVXS_ERR_COMMAND, ERR_INVALID_PARAMETER, nullptr);
    if (request->input != nullptr) bbuf_rewind(request->input);
    uint32_t needed = needed_right(request->command);
    // Tested before the rights, because kUnknown has all bits set and would otherwise turn up as a
    // denied access instead of an invalid command.
    if (needed == kUnknown)
        return qvxs_report_error(QVXS_ERR_COMMAND, ERR_INVALID_PARAMETER, "invalid command: %u",
                                 request->command);
    if ((request->rights & needed) != needed)
        return qvxs_report_error(QVXS_ERR_ACCESS_DENIED, 0, nullptr);
    try {
        // Handlers build strings and may run out of memory. By the time the exception arrives
        // here, using_site and rebuilding_site have released the site, and the client gets an
        // ordinary error code.
        return dispatch(request);
    } catch (const std::bad_alloc &) {
        return fill_failed(ERR_NOT_ENOUGH_MEMORY);
    }
}
