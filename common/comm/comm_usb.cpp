/*
 * Serves "usb:" channels by forwarding each operation to one of two back ends, ftd2xx or libusb.
 * The first word of the path given to open picks the back end and the rest is parsed into its
 * device description. That choice is stored in kind and holds for the channel's life, so read,
 * write, flush, control and close simply switch on it; before an open has set it, those five are
 * refused. Line settings and control codes exist only for ftd2xx. Opening and probing through
 * ftd2xx share one module lock, while libusb opens run outside it.
 */
#include "common/comm/comm_usb.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "common/comm/comm_io.h"
#include "common/comm/comm_serial.h"
#include "common/comm/comm_usb_internal.h"
#include "common/err.h"
#include "common/sys.h"

const comm_driver_t comm_usb_driver = {
    "usb:",
    sizeof(comm_usb_t),
    comm_usb_init,
    comm_usb_term,
    nullptr,
    nullptr,
    comm_usb_open,
    comm_usb_close,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    comm_usb_read,
    comm_usb_write,
    comm_usb_flush,
    comm_usb_control,
    comm_usb_cancel,
};

namespace {

// cancel reads the kind without the channel's state lock.
void set_kind(comm_usb_t *usb, int32_t kind) { std::atomic_ref<int32_t>(usb->kind).store(kind); }

// Two channels never search the device lists at the same time. Ready
// before any code runs, so it also holds where the module was never
// initialised.
std::recursive_mutex g_module_lock;

// Only the beginning is compared, so text directly after the word does not prevent a match.
bool starts_with(const char *text, const char *word) { return strncmp(text, word, strlen(word)) == 0; }

// The text after the back end's word and one "/", cut to the buffer.
void after_word(const char *rest, const char *word, char *out) {
    const char *p = rest;
    for (size_t i = 0; i < strlen(word) && *p != '\0'; ++i) ++p;
    if (*p == '/') ++p;
    size_t n = strnlen(p, COMM_USB_PATH_BUFFER - 1);
    memcpy(out, p, n);
    out[n] = '\0';
}

int open_ftd2xx(comm_usb_t *usb, const char *rest) {
    // The stored defaults come first and the path's fields are laid over them, so a field left
    // empty in the path takes its default.
    comm_serial_settings_t settings{};
    if (usb->defaults_set) settings = usb->defaults;
    // The lock is made on the first open only and lives until comm_usb_term. Later opens find the
    // kind already set and reuse it.
    if (usb->kind == COMM_USB_NONE) {
        set_kind(usb, COMM_USB_FTD2XX);
        int rc = lock_init(&usb->ftd2xx.lock);
        if (rc != 0) return rc;
    }
    char text[COMM_USB_PATH_BUFFER];
    int rc = comm_usb_parse_ftd2xx(rest, text, &settings);
    if (rc != 0) return rc;
    rc = comm_ftd2xx_open(&usb->ftd2xx, text);
    if (rc != 0) return rc;
    rc = comm_ftd2xx_set_settings(&usb->ftd2xx, &settings);
    // A failed open must not leave the device held, so it is closed again while the first error is
    // kept.
    if (rc != 0) comm_ftd2xx_close(&usb->ftd2xx);
    return rc;
}

// Exactly four hexadecimal digits.
bool parse_id(const char *text, uint16_t *out) {
    uint16_t value = 0;
    // Each digit shifts the value by four bits: "1a2B" goes 0x1, 0x1A, 0x1A2, 0x1A2B. A text that
    // ends early fails at its terminator, so nothing beyond it is read.
    for (int i = 0; i < 4; ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        value = static_cast<uint16_t>(value << 4 | digit);
    }
    *out = value;
    return true;
}

// An unsigned decimal up to the next "/" (or the end for the last field).
bool parse_number(const char **text, uint32_t limit, bool last, uint32_t *out) {
    const char *p = *text;
    uint64_t value = 0;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        // Checking after each digit keeps the value small, so a long run of digits cannot
        // overflow. With limit 255, "256" passes 2 and 25 and fails at 256.
        if (value > limit) return false;
        ++p;
    }
    if (last ? *p != '\0' : *p != '/') return false;
    *text = last ? p : p + 1;
    *out = static_cast<uint32_t>(value);
    return true;
}

int open_libusb(comm_usb_t *usb, const char *rest) {
    comm_libusb_path_t path;
    // Parsed before the kind is set, so a malformed path leaves a new channel free to become
    // either kind.
    int rc = comm_usb_parse_libusb(rest, &path);
    if (rc != 0) return rc;
    if (usb->kind == COMM_USB_NONE) set_kind(usb, COMM_USB_LIBUSB);
    // Acquired once and kept across closes and reopens; comm_usb_term gives it back.
    if (!usb->libusb.acquired) {
        rc = comm_libusb_acquire(&usb->libusb);
        if (rc != 0) return rc;
    }
    // The text arguments point into the local path and are valid only until this function returns.
    return comm_libusb_open(&usb->libusb, path.vendor, path.product, path.manufacturer, path.product_text,
                            path.serial, path.configuration, path.interface, path.out_endpoint,
                            path.in_endpoint, path.index);
}

}  // namespace

// Splits at the first ":" into the device text and the line settings: "ftd2xx/ABC:115200/8/n/1"
// gives "ABC" and the rest. text must hold COMM_USB_PATH_BUFFER bytes. settings supplies the
// starting values and is changed only on success.
int comm_usb_parse_ftd2xx(const char *rest, char *text, comm_serial_settings_t *settings) {
    after_word(rest, "ftd2xx", text);
    char *colon = strchr(text, ':');
    if (colon == nullptr) return ERR_BAD_NET_NAME;
    *colon = '\0';
    comm_serial_settings_t parsed = *settings;
    if (comm_settings_parse(colon + 1, &parsed) != 0) return ERR_BAD_NET_NAME;
    *settings = parsed;
    return 0;
}

// Expects libusb/VVVV/PPPP/manufacturer/product/serial/configuration/interface/out/in/index, with
// the two ids in hexadecimal. The text pointers refer to the path's own buffer, so a copy of the
// record would still point into the original.
int comm_usb_parse_libusb(const char *rest, comm_libusb_path_t *path) {
    char *text = path->buffer;
    after_word(rest, "libusb", text);
    // The order of the tests matters: each shows that the text reaches far enough for the next one
    // to read.
    if (!parse_id(text, &path->vendor) || text[4] != '/' || !parse_id(text + 5, &path->product) ||
        text[9] != '/')
        return ERR_BAD_NET_NAME;
    // Manufacturer, product and serial-number texts, each up to a "/".
    const char **texts[3] = {&path->manufacturer, &path->product_text, &path->serial};
    // Two ids of four digits, each with its "/", take the first 10 characters.
    char *p = text + 10;
    for (const char **t : texts) {
        char *slash = strchr(p, '/');
        // A text may be empty, as between two slashes, but its "/" must be there.
        if (slash == nullptr) return ERR_BAD_NET_NAME;
        *slash = '\0';
        *t = p;
        p = slash + 1;
    }
    uint32_t numbers[5];
    // The first four numbers must fit a byte, which makes the casts below lossless. The index may
    // go up to the largest signed 32-bit value.
    const uint32_t limits[5] = {255, 255, 255, 255, 0x7FFFFFFF};
    const char *q = p;
    for (int i = 0; i < 5; ++i) {
        if (!parse_number(&q, limits[i], i == 4, &numbers[i])) return ERR_BAD_NET_NAME;
    }
    path->configuration = numbers[0];
    path->interface = static_cast<uint8_t>(numbers[1]);
    path->out_endpoint = static_cast<uint8_t>(numbers[2]);
    path->in_endpoint = static_cast<uint8_t>(numbers[3]);
    path->index = numbers[4];
    return 0;
}

int comm_usb_ftd2xx_present(const char *rest, uint8_t *present) {
    *present = 0;
    if (rest == nullptr || !starts_with(rest, "ftd2xx")) return ERR_BAD_NET_NAME;
    char text[COMM_USB_PATH_BUFFER];
    comm_serial_settings_t settings{};
    // The settings are parsed and then dropped, so the path must have the same full form as for
    // open, colon included.
    int rc = comm_usb_parse_ftd2xx(rest, text, &settings);
    if (rc != 0) return rc;
    // Keeps this search from overlapping with an ftd2xx open on another channel.
    std::lock_guard<std::recursive_mutex> guard(g_module_lock);
    return comm_ftd2xx_present(text, present);
}

int comm_usb_module_init() { return 0; }
int comm_usb_module_free() { return 0; }

void comm_usb_set_delays(uint32_t close_ms, uint32_t reenumerate_ms) {
    comm_ftd2xx_set_close_delay(close_ms);
    comm_libusb_set_reenumerate_delay(reenumerate_ms);
}

namespace {
std::atomic<void (*)(uint32_t)> g_pause_hook{nullptr};
}  // namespace

void comm_usb_set_pause_hook(void (*hook)(uint32_t ms)) { g_pause_hook = hook; }

void comm_usb_pause(uint32_t ms) {
    // The hook is loaded once into a local, so clearing it from another thread between the test
    // and the call cannot lead to a null call.
    if (void (*hook)(uint32_t) = g_pause_hook.load()) hook(ms);
    else sys_sleep(ms);
}

int comm_usb_init(void *context, const char *) {
    // comm_usb_open later compares kind with COMM_USB_NONE, so this relies on zero standing for
    // that value.
    memset(context, 0, sizeof(comm_usb_t));
    return 0;
}

// Undoes what the first open set up for the chosen back end. A channel that was never opened has
// nothing to release and gives 0.
int comm_usb_term(void *context) {
    auto *usb = static_cast<comm_usb_t *>(context);
    int rc = 0;
    if (usb->kind == COMM_USB_FTD2XX) {
        // A channel destroyed while open must not keep the converter.
        if (usb->ftd2xx.device != nullptr) rc = comm_ftd2xx_close(&usb->ftd2xx);
        lock_destroy(&usb->ftd2xx.lock);
        memset(&usb->ftd2xx, 0, sizeof usb->ftd2xx);
    } else if (usb->kind == COMM_USB_LIBUSB) {
        // The device must be closed before the library acquired for it is released.
        comm_libusb_close(&usb->libusb);
        rc = comm_libusb_release(&usb->libusb);
    }
    return rc;
}

int comm_usb_open(void *context, const char *rest) {
    auto *usb = static_cast<comm_usb_t *>(context);
    if (rest == nullptr) return ERR_FILE_NOT_FOUND;
    bool ftd2xx = starts_with(rest, "ftd2xx");
    bool libusb = starts_with(rest, "libusb");
    if (!ftd2xx && !libusb) return ERR_FILE_NOT_FOUND;
    // The kind of a channel never changes.
    int32_t kind = ftd2xx ? COMM_USB_FTD2XX : COMM_USB_LIBUSB;
    // The state set up for one back end is kept until the channel ends, so a path for the other
    // one is refused.
    if (usb->kind != COMM_USB_NONE && usb->kind != kind) return ERR_INVALID_PARAMETER;
    if (ftd2xx) {
        std::lock_guard<std::recursive_mutex> guard(g_module_lock);
        return open_ftd2xx(usb, rest);
    }
    // The libusb search is serialised by the library's own lock, and must
    // not hold this one while it waits for a device to come back.
    return open_libusb(usb, rest);
}

int comm_usb_close(void *context) {
    auto *usb = static_cast<comm_usb_t *>(context);
    switch (usb->kind) {
    case COMM_USB_FTD2XX: return comm_ftd2xx_close(&usb->ftd2xx);
    case COMM_USB_LIBUSB: return comm_libusb_close(&usb->libusb);
    default: return ERR_INVALID_PARAMETER;
    }
}

int comm_usb_read(void *context, uint32_t *length, void *buffer, int32_t timeout_ms) {
    auto *usb = static_cast<comm_usb_t *>(context);
    switch (usb->kind) {
    case COMM_USB_FTD2XX:
        // The kind is set before the open is complete, so it does not prove that the library can
        // be called; bound is tested as well. length is zeroed because the back end does not get
        // the chance to.
        if (!usb->ftd2xx.bound) {
            *length = 0;
            return ERR_CALL_NOT_IMPLEMENTED;
        }
        return comm_ftd2xx_read(&usb->ftd2xx, length, buffer, timeout_ms);
    // The libusb functions take buffer before length, the reverse of the ftd2xx ones.
    case COMM_USB_LIBUSB: return comm_libusb_read(&usb->libusb, buffer, length, timeout_ms);
    default: *length = 0; return ERR_INVALID_PARAMETER;
    }
}

int comm_usb_write(void *context, uint32_t *length, const void *buffer, int32_t timeout_ms) {
    auto *usb = static_cast<comm_usb_t *>(context);
    switch (usb->kind) {
    case COMM_USB_FTD2XX:
        if (!usb->ftd2xx.bound) {
            *length = 0;
            return ERR_CALL_NOT_IMPLEMENTED;
        }
        return comm_ftd2xx_write(&usb->ftd2xx, length, buffer, timeout_ms);
    case COMM_USB_LIBUSB: return comm_libusb_write(&usb->libusb, buffer, length, timeout_ms);
    default: *length = 0; return ERR_INVALID_PARAMETER;
    }
}

int comm_usb_flush(void *context) {
    auto *usb = static_cast<comm_usb_t *>(context);
    switch (usb->kind) {
    case COMM_USB_FTD2XX:
        if (!usb->ftd2xx.bound) return ERR_CALL_NOT_IMPLEMENTED;
        // Discards what is waiting in both directions, unread input included.
        return comm_ftd2xx_purge(&usb->ftd2xx, FT_PURGE_RX | FT_PURGE_TX);
    case COMM_USB_LIBUSB: return 0;
    default: return ERR_INVALID_PARAMETER;
    }
}

int comm_usb_control(void *context, uint32_t code, uint32_t argument, void *record) {
    auto *usb = static_cast<comm_usb_t *>(context);
    if (usb->kind != COMM_USB_FTD2XX) return ERR_INVALID_PARAMETER;
    comm_ftd2xx_t *binding = &usb->ftd2xx;
    // Tested ahead of the switch, so even storing defaults needs a bound library.
    if (!binding->bound) return ERR_CALL_NOT_IMPLEMENTED;
    auto *settings = static_cast<const comm_serial_settings_t *>(record);
    switch (code) {
    case COMM_CONTROL_SET_DEFAULTS:
        if (settings == nullptr) return ERR_INVALID_PARAMETER;
        // The first caller wins and later defaults are ignored with success. They do not touch the
        // current line; open_ftd2xx uses them at the next open.
        if (!usb->defaults_set) {
            usb->defaults = *settings;
            usb->defaults_set = 1;
        }
        return 0;
    case COMM_CONTROL_SET_SETTINGS:
        if (settings == nullptr) return ERR_INVALID_PARAMETER;
        return comm_ftd2xx_set_settings(binding, settings);
    case COMM_CONTROL_DTR_OFF: return comm_ftd2xx_line(binding, COMM_SERIAL_DTR_OFF);
    case COMM_CONTROL_DTR_ON: return comm_ftd2xx_line(binding, COMM_SERIAL_DTR_ON);
    case COMM_CONTROL_RTS_OFF: return comm_ftd2xx_line(binding, COMM_SERIAL_RTS_OFF);
    case COMM_CONTROL_RTS_ON: return comm_ftd2xx_line(binding, COMM_SERIAL_RTS_ON);
    case COMM_CONTROL_BREAK_ON: return comm_ftd2xx_line(binding, COMM_SERIAL_BREAK_ON);
    case COMM_CONTROL_BREAK_OFF: return comm_ftd2xx_line(binding, COMM_SERIAL_BREAK_OFF);
    case COMM_CONTROL_PURGE_RX: return comm_ftd2xx_purge(binding, FT_PURGE_RX);
    case COMM_CONTROL_PURGE_TX: return comm_ftd2xx_purge(binding, FT_PURGE_TX);
    case COMM_CONTROL_EXPECT: return comm_ftd2xx_expect(binding, argument);
    default: return ERR_INVALID_PARAMETER;
    }
}

// May run while another thread is inside a read or an open, so it takes no lock here. With no kind
// chosen yet there is nothing to cancel, and the call does nothing.
void comm_usb_cancel(void *context) {
    auto *usb = static_cast<comm_usb_t *>(context);
    int32_t kind = std::atomic_ref<int32_t>(usb->kind).load();
    if (kind == COMM_USB_FTD2XX) comm_ftd2xx_cancel(&usb->ftd2xx);
    else if (kind == COMM_USB_LIBUSB) comm_libusb_cancel(&usb->libusb);
}
