/*
 * Creates, opens and signals events, and lets callers in one process share an event by name. The
 * name map holds plain pointers that are not counted as references, so the last release must take
 * the entry out. Lookups with their retain, and the final decrement with its erase, run under the
 * same mutex; that keeps an opener from reviving an object about to be deleted.
 */
#include "common/event.h"

#include <map>
#include <mutex>
#include <new>
#include <string>

#include "common/err.h"
#include "common/sys_object.h"

namespace {
// Named events of this process.
std::mutex g_names_mutex;
// Allocated once and never destroyed, so events released by static destructors at exit still find
// a valid map.
std::map<std::string, sys_object *> &names() {
    static auto *m = new std::map<std::string, sys_object *>;
    return *m;
}
}  // namespace

void sys_named_release(sys_object *obj) {
    std::unique_lock<std::mutex> lock(g_names_mutex);
    // Counted down under the lock: otherwise event_open could find the entry and retain the object
    // between the last decrement and the erase.
    if (obj->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    names().erase(obj->name);
    lock.unlock();
    delete obj;
}

int event_create(event_t *event, int manual_reset, int initially_set, const char *name) {
    event->handle.object = nullptr;
    if (name != nullptr && *name != '\0') {
        // An existing name opens the existing event, whose settings stay.
        std::lock_guard<std::mutex> lock(g_names_mutex);
        auto it = names().find(name);
        if (it != names().end()) {
            event->handle.object = it->second->retain();
            return 0;
        }
    }
    sys_object *obj = new (std::nothrow) sys_object;
    if (obj == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    obj->manual_reset = manual_reset != 0;
    obj->signalled = initially_set != 0;
    if (name != nullptr && *name != '\0') {
        std::lock_guard<std::mutex> lock(g_names_mutex);
        // The lock was dropped after the first lookup, so the name may exist by now. emplace then
        // adds nothing and returns the other thread's entry, which is shared instead.
        auto [it, added] = names().emplace(name, obj);
        if (!added) {  // created by another thread meanwhile
            delete obj;
            obj = it->second->retain();
        } else {
            // sys_named_release erases by this name, so it has to equal the map key.
            obj->name = name;
        }
    }
    event->handle.object = obj;
    return 0;
}

int event_open(event_t *event, const char *name) {
    event->handle.object = nullptr;
    if (name == nullptr) return ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_names_mutex);
    auto it = names().find(name);
    if (it == names().end()) return ERR_FILE_NOT_FOUND;
    event->handle.object = it->second->retain();
    return 0;
}

// An event without an object is accepted silently here, whereas event_reset reports
// ERR_INVALID_PARAMETER for it.
int event_signal(event_t *event) {
    if (event->handle.object != nullptr) event->handle.object->signal();
    return 0;
}

int event_reset(event_t *event) {
    if (event->handle.object == nullptr) return ERR_INVALID_PARAMETER;
    event->handle.object->reset();
    return 0;
}

int event_wait_for(event_t *event, uint32_t milliseconds, uint8_t *signalled) {
    return sys_wait_handle(&event->handle, milliseconds, signalled);
}

int event_close(event_t *event) { return sys_handle_close(&event->handle); }

void event_zero(event_t *event) { event->handle.object = nullptr; }
