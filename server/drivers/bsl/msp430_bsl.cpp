#include "server/drivers/bsl/msp430_bsl.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/crc16.h"
#include "common/err.h"
#include "common/file.h"
#include "common/sys.h"
#include "server/drivers/bsl/bsl_titxt.h"
#include "server/drivers/proto_util.h"
#include "server/qvxs.h"

const msp430_flash_region_t msp430_bsl_default_flash[2] = {
    {0x1800, 0x1A00, 128, 0},
    {0x4400, 0x24400, 512, 1},
};

namespace {

constexpr const char *kLibrary = "libbsl430.so";
constexpr const char *kDefaultDevice = "PID=0x200,VID=0x2047,DEVICEINDEX=0";
constexpr uint32_t kRamBslStart = 0x2504;
constexpr const char *kRamBslVersion = "00.07.08.38";
constexpr uint32_t kEraseBlock = 512;
constexpr uint32_t kVerifyBlock = 5000;

// The RAM BSL the device runs for the update: its version (00 07 08 38) at
// 0x2500, its entry at 0x2504. Only a stand-in (an endless loop): the chip
// maker's RAM BSL image goes here for real devices.
constexpr const char *kRamBsl =
    "@2500\r\n"
    "00 07 08 38 FF 3F\r\n"
    "q\r\n";

// A write of the watchdog control register with a wrong watchdog password:
// the MSP430 resets.
constexpr const char *kResetText = "@0120\r\n04 A5\r\nq";

// The loaded library and its users, for the whole process.
std::mutex g_library_lock;
dll_t g_library = {nullptr};
uint32_t g_users = 0;
std::string g_library_name;

// One update at a time: the library has one connection per process.
std::mutex g_update_lock;

#define BSL_ENTRY(name) {"BSL_" #name, reinterpret_cast<void **>(&api->name)}

struct Entry {
    const char *name;
    void **slot;
};

// Where the library is: the folder of the server library itself, then the
// system's search path.
int load_library(dll_t *library) {
    if (!g_library_name.empty()) return dll_load(library, g_library_name.c_str());
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&msp430_bsl_open), &info) != 0 && info.dli_fname != nullptr) {
        std::string own = info.dli_fname;
        size_t slash = own.rfind('/');
        if (slash != std::string::npos && dll_load(library, (own.substr(0, slash + 1) + kLibrary).c_str()) == 0)
            return 0;
    }
    return dll_load(library, kLibrary);
}

void report(msp430_bsl_t *b, uint8_t percent, const char *text) {
    lock_enter(&b->lock);
    qvxs_progress_fn progress = b->progress;
    void *context = b->progress_context;
    lock_leave(&b->lock);
    uint8_t data[MSP430_BSL_PROGRESS_SIZE] = {};
    data[0] = percent;
    std::snprintf(reinterpret_cast<char *>(data + 1), MSP430_BSL_PROGRESS_SIZE - 1, "%s", text);
    // The update goes on whatever the answer: a half-written device is
    // worse than a late cancel.
    proto_progress(progress, context, MSP430_BSL_PROGRESS, MSP430_BSL_PROGRESS_SIZE, data);
}

const msp430_flash_region_t *regions(const msp430_bsl_settings_t *settings, size_t *count) {
    if (settings != nullptr && settings->flash != nullptr && settings->flash_count > 0) {
        *count = settings->flash_count;
        return settings->flash;
    }
    *count = 2;
    return msp430_bsl_default_flash;
}

const msp430_flash_region_t *region_of(const msp430_bsl_settings_t *settings, uint32_t address) {
    size_t count;
    const msp430_flash_region_t *r = regions(settings, &count);
    for (size_t i = 0; i < count; ++i)
        if (address >= r[i].start && address < r[i].end) return &r[i];
    return nullptr;
}

// A password block from 32 vector-area bytes, through the library's own
// TI-TXT reader.
int password_block(msp430_bsl_t *b, bsl430_block_t *block) {
    std::string text = "@FFE0\r\n";
    for (uint32_t i = 0; i < BSL430_PASSWORD_SIZE; ++i) {
        char byte[4];
        uint8_t v = b->settings.password_set ? b->settings.password[i] : 0xFF;
        std::snprintf(byte, sizeof byte, "%02X", v);
        text += byte;
        text += (i % 16 == 15) ? "\r\n" : " ";
    }
    text += "q\r\n";
    int rc = b->api.readTI_Text(text.c_str(), BSL430_PASSWORD_SIZE, block);
    if (rc == 0 && block->length != BSL430_PASSWORD_SIZE) rc = ERR_INVALID_DATA;
    return rc;
}

const char *device_text(const msp430_bsl_t *b) {
    return b->settings.device != nullptr ? b->settings.device : kDefaultDevice;
}

// Reads the image and checks that every byte lies in the device's flash.
int checked_image(const char *path, const msp430_bsl_settings_t *settings, std::vector<bsl_block_t> *blocks,
                  bool *kept) {
    bool scratch;
    if (kept == nullptr) kept = &scratch;
    *kept = false;
    if (path == nullptr) return ERR_INVALID_PARAMETER;
    int rc = bsl_titxt_read_file(path, blocks);
    if (rc == ERR_FILE_NOT_FOUND) return qvxs_report_error(rc, 0, "firmware image %s: no such file", path);
    if (rc == ERR_INVALID_DATA)
        return qvxs_report_error(rc, 0, "firmware image %s: not a regular TI-TXT file", path);
    if (rc != 0) return qvxs_report_error(rc, 0, "firmware image %s: cannot be read", path);
    if (blocks->empty()) return qvxs_report_error(ERR_INVALID_DATA, 0, "firmware image %s: no data", path);
    for (const auto &block : *blocks) {
        uint32_t last = block.address + static_cast<uint32_t>(block.data.size()) - 1;
        const msp430_flash_region_t *r = region_of(settings, block.address);
        if (r == nullptr || last >= r->end)
            return qvxs_report_error(ERR_INVALID_DATA, 0,
                                     "firmware image %s: data at 0x%05X-0x%05X outside the device's flash", path,
                                     block.address, last);
        if (!r->mass_erased) *kept = true;
    }
    return 0;
}

// The checked image in a file of the user's private temporary folder: what
// was checked is what is written, whatever becomes of the caller's file.
class PrivateCopy {
public:
    PrivateCopy() { name_[0] = '\0'; }
    ~PrivateCopy() {
        if (name_[0] != '\0') file_delete(name_);
    }
    PrivateCopy(const PrivateCopy &) = delete;
    PrivateCopy &operator=(const PrivateCopy &) = delete;
    int Write(const std::vector<bsl_block_t> &blocks) {
        int rc = file_temp_name(name_, sizeof name_, "qvxfw");
        if (rc != 0) {
            name_[0] = '\0';
            return rc;
        }
        std::string text;
        char piece[16];
        for (const auto &b : blocks) {
            std::snprintf(piece, sizeof piece, "@%04X\n", b.address);
            text += piece;
            for (size_t i = 0; i < b.data.size(); ++i) {
                std::snprintf(piece, sizeof piece, "%02X%c", b.data[i],
                              (i % 16 == 15 || i + 1 == b.data.size()) ? '\n' : ' ');
                text += piece;
            }
        }
        text += "q\n";
        FILE *f = std::fopen(name_, "wb");
        if (f == nullptr) return err_from_system();
        bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        ok = std::fclose(f) == 0 && ok;
        return ok ? 0 : ERR_DISK_FULL;
    }
    const char *Path() const { return name_; }

private:
    char name_[FILE_PATH_MAX];
};

bool start(msp430_bsl_t *b, bool *mass_erase) {
    const msp430_bsl_api_t &api = b->api;
    *mass_erase = false;
    report(b, 0, "");
    msp430_bsl_pause(200);
    api.setFamily(BSL430_FAMILY_F5XX);
    api.setCom(BSL430_COM_USB);
    if (api.initialize_BSL(device_text(b)) != 0) {
        report(b, 0, "USB device was unplugged!");
        return false;
    }
    // Large blocks: on the heap.
    std::vector<bsl430_block_t> passwords(2);
    bsl430_block_t &a = passwords[0], &bb = passwords[1];
    if (password_block(b, &a) != 0 || api.getDefaultPass(&bb) != 0 || bb.length != BSL430_PASSWORD_SIZE) {
        report(b, 10, "Password FAILED!");
        return false;
    }
    report(b, 5, "");
    msp430_bsl_pause(200);
    if (api.RX_Password(&a) != 0) {
        *mass_erase = true;
        report(b, 5, "Mass erase occured!");
        msp430_bsl_pause(2000);
        if (api.RX_Password(&bb) != 0) {
            report(b, 10, "Password FAILED!");
            return false;
        }
    }
    report(b, 10, "Password Sent Successfully");
    msp430_bsl_pause(200);
    report(b, 20, "Sending RAM BSL");
    msp430_bsl_pause(200);
    if (api.RX_TXT(kRamBsl, 1) != 0 || api.LoadPC(kRamBslStart) != 0) return false;
    report(b, 30, "Done RAM BSL");
    msp430_bsl_pause(200);
    api.close_BSL();
    for (uint8_t percent : {35, 40, 45}) {
        report(b, percent, "");
        msp430_bsl_pause(1000);
    }
    if (api.initialize_BSL(device_text(b)) != 0) {
        report(b, 50, "USB device was unplugged!");
        return false;
    }
    int password = api.RX_Password(*mass_erase ? &bb : &a);
    const char *text = api.TX_BSL_Version_String();
    if (text == nullptr || std::strcmp(text, "ERROR") == 0 || std::strlen(text) < 35) {
        report(b, 50, "Failed to read data from RAM BSL");
        return false;
    }
    char version[16];
    std::snprintf(version, sizeof version, "00.%c%c.%c%c.%c%c", text[16], text[17], text[25], text[26], text[33],
                  text[34]);
    if (std::strcmp(version, kRamBslVersion) != 0) {
        report(b, 50, "Failed to read data from RAM BSL");
        return false;
    }
    if (password != 0) {
        report(b, 50, "Password FAILED after sending RAM BSL!");
        return false;
    }
    // The reset-vector segment first: an interrupted update then does not
    // start a half-written image.
    if (api.eraseSegment(0xFFFF) != 0) {
        report(b, 50, "Failed to erase reset vector");
        msp430_bsl_pause(200);
    }
    return true;
}

// Erases every segment a block of the file touches, each once; after a
// mass erase only those the mass erase left.
int erase_file(msp430_bsl_t *b, const char *path, bool mass_erase) {
    const msp430_bsl_api_t &api = b->api;
    if (api.openTI_TextForRead(path) == -2) return ERR_INTERNAL;
    std::set<uint32_t> erased;
    std::vector<bsl430_block_t> holder(1);
    bsl430_block_t &block = holder[0];
    int rc = 0;
    while (rc == 0 && api.moreDataToRead_TextFile()) {
        rc = api.readTI_TextFile(kEraseBlock, &block);
        if (rc != 0 || block.length == 0) {
            rc = ERR_INTERNAL;
            break;
        }
        uint32_t last = block.address + block.length - 1;
        for (uint32_t at = block.address; rc == 0 && at <= last;) {
            const msp430_flash_region_t *r = region_of(&b->settings, at);
            if (r == nullptr) {
                rc = ERR_INTERNAL;
                break;
            }
            uint32_t segment = at - (at - r->start) % r->segment_size;
            if (!(mass_erase && r->mass_erased) && erased.insert(segment).second &&
                api.eraseSegment(segment) != 0)
                rc = ERR_INTERNAL;
            at = segment + r->segment_size;
        }
    }
    api.closeTI_Text();
    return rc;
}

// Compares the CRC of every block of the file with the device's.
int verify_file(msp430_bsl_t *b, const char *path) {
    const msp430_bsl_api_t &api = b->api;
    if (api.openTI_TextForRead(path) == -2) return ERR_INTERNAL;
    std::vector<bsl430_block_t> holder(1);
    bsl430_block_t &block = holder[0];
    int rc = 0;
    while (rc == 0 && api.moreDataToRead_TextFile()) {
        rc = api.readTI_TextFile(kVerifyBlock, &block);
        if (rc != 0 || block.length == 0) {
            rc = ERR_INTERNAL;
            break;
        }
        uint16_t crc;
        crc16_init(&crc, 0xFFFF);
        for (uint32_t i = 0; i < block.length; ++i) crc16_ccitt_update(&crc, block.data[i]);
        int32_t device = -1;
        if (api.CRC_Check(block.address, block.length) == 0) {
            const bsl430_answer_t *answer = api.get_RX_Buffer();
            if (answer != nullptr && answer->kind == 0x3A && answer->length == 2)
                device = answer->data[0] | (answer->data[1] << 8);
        }
        if (device != crc) rc = ERR_INTERNAL;
    }
    api.closeTI_Text();
    return rc;
}

void reset(msp430_bsl_t *b) {
    report(b, 90, "Resetting Device...");
    msp430_bsl_pause(200);
    // The first write resets the device; the second is for one that did not.
    if (b->api.RX_TXT(kResetText, 1) == 0) b->api.RX_TXT(kResetText, 1);
}

}  // namespace

int msp430_bsl_check_image(const char *path, const msp430_bsl_settings_t *settings, bool *kept) {
    std::vector<bsl_block_t> blocks;
    return checked_image(path, settings, &blocks, kept);
}

int msp430_bsl_init(msp430_bsl_t *b) {
    std::memset(b, 0, sizeof *b);
    return lock_init(&b->lock);
}

int msp430_bsl_open(msp430_bsl_t *b) {
    msp430_bsl_api_t *api = &b->api;
    const Entry entries[] = {
        BSL_ENTRY(setFamily),
        BSL_ENTRY(setCom),
        BSL_ENTRY(initialize_BSL),
        BSL_ENTRY(readTI_Text),
        BSL_ENTRY(getDefaultPass),
        BSL_ENTRY(RX_Password),
        BSL_ENTRY(RX_TXT),
        BSL_ENTRY(LoadPC),
        BSL_ENTRY(close_BSL),
        BSL_ENTRY(TX_BSL_Version_String),
        BSL_ENTRY(eraseSegment),
        BSL_ENTRY(openTI_TextForRead),
        BSL_ENTRY(moreDataToRead_TextFile),
        BSL_ENTRY(readTI_TextFile),
        BSL_ENTRY(closeTI_Text),
        BSL_ENTRY(RX_TXT_File),
        BSL_ENTRY(CRC_Check),
        BSL_ENTRY(get_RX_Buffer),
        BSL_ENTRY(RegisterUSBDeviceNotification),
        BSL_ENTRY(UnRegisterUSBDeviceNotification),
    };
    static_assert(sizeof entries / sizeof entries[0] == sizeof(msp430_bsl_api_t) / sizeof(void *));
    int rc = 0;
    {
        std::lock_guard<std::mutex> guard(g_library_lock);
        lock_enter(&b->lock);
        if (!b->counted) {
            if (g_users == 0) rc = load_library(&g_library);
            if (rc == 0) {
                ++g_users;
                b->counted = 1;
            }
        }
        for (const Entry &e : entries) {
            if (rc != 0) break;
            if (dll_symbol(&g_library, e.name, e.slot) != 0) {
                qvxs_log(LOG_LEVEL_ERROR, "firmware loader: the BSL library has no %s", e.name);
                rc = MSP430_BSL_ERR_FUNCTION;
            }
        }
        lock_leave(&b->lock);
    }
    if (rc == ERR_DLL_NOT_FOUND) qvxs_log(LOG_LEVEL_ERROR, "firmware loader: unable to open library %s", kLibrary);
    if (rc != 0) msp430_bsl_close(b);
    return rc;
}

int msp430_bsl_close(msp430_bsl_t *b) {
    std::lock_guard<std::mutex> guard(g_library_lock);
    lock_enter(&b->lock);
    if (b->counted) {
        b->counted = 0;
        if (g_users > 0 && --g_users == 0) dll_free(&g_library);
    }
    std::memset(&b->api, 0, sizeof b->api);
    lock_leave(&b->lock);
    return 0;
}

int msp430_bsl_program(msp430_bsl_t *b, const char *path) {
    if (b == nullptr || path == nullptr) return ERR_INVALID_PARAMETER;
    if (b->api.initialize_BSL == nullptr) return ERR_INTERNAL;
    bool kept = false;
    std::vector<bsl_block_t> blocks;
    int rc = checked_image(path, &b->settings, &blocks, &kept);
    if (rc != 0) return rc;
    PrivateCopy copy;
    rc = copy.Write(blocks);
    if (rc != 0) return qvxs_report_error(rc, 0, "firmware image %s: no room for a private copy", path);
    path = copy.Path();
    std::lock_guard<std::mutex> one_update(g_update_lock);
    const msp430_bsl_api_t &api = b->api;
    bool mass_erase = false;
    if (!start(b, &mass_erase)) {
        api.close_BSL();
        report(b, 50, "Unsuccessful in starting the BSL. Restarting");
        msp430_bsl_pause(200);
        if (!start(b, &mass_erase)) {
            api.close_BSL();
            return ERR_INTERNAL;
        }
    }
    // After a mass erase only what it does not reach (information memory)
    // is left to erase.
    if (!mass_erase || kept) {
        report(b, 60, "Erasing memory segments");
        msp430_bsl_pause(200);
        rc = erase_file(b, path, mass_erase);
    }
    if (rc == 0) {
        report(b, 70, "Sending file");
        msp430_bsl_pause(200);
        if (api.RX_TXT_File(path, 1) != 0) rc = ERR_INTERNAL;
    }
    if (rc == 0) {
        report(b, 75, "Firmware Sent");
        msp430_bsl_pause(200);
        report(b, 80, "Verifying memory");
        msp430_bsl_pause(200);
        rc = verify_file(b, path);
        if (rc != 0) report(b, 85, "Memory verification error");
    }
    if (rc != 0) {
        api.close_BSL();
        return rc;
    }
    report(b, 85, "Memory successfully verified");
    msp430_bsl_pause(200);
    report(b, 90, "");
    msp430_bsl_pause(200);
    reset(b);
    api.close_BSL();
    report(b, 100, "Done!");
    msp430_bsl_pause(3000);
    return 0;
}

int msp430_bsl_update(const char *path, qvxs_progress_fn progress, void *progress_context,
                      const msp430_bsl_settings_t *settings) {
    msp430_bsl_t b;
    int rc = msp430_bsl_init(&b);
    if (rc != 0) return rc;
    b.progress = progress;
    b.progress_context = progress_context;
    if (settings != nullptr) b.settings = *settings;
    rc = msp430_bsl_open(&b);
    if (rc == 0) rc = msp430_bsl_program(&b, path);
    msp430_bsl_close(&b);
    lock_destroy(&b.lock);
    return rc;
}

int msp430_bsl_parse_password(const char *text, uint8_t password[BSL430_PASSWORD_SIZE]) {
    if (text == nullptr) return ERR_INVALID_DATA;
    uint32_t n = 0;
    for (const char *p = text; *p != '\0';) {
        if (*p == ' ' || *p == '\t') {
            ++p;
            continue;
        }
        auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int high = digit(p[0]);
        int low = high < 0 ? -1 : digit(p[1]);
        if (low < 0 || n == BSL430_PASSWORD_SIZE) return ERR_INVALID_DATA;
        password[n++] = static_cast<uint8_t>(high * 16 + low);
        p += 2;
    }
    return n == BSL430_PASSWORD_SIZE ? 0 : ERR_INVALID_DATA;
}


void msp430_bsl_pause(uint32_t ms) {
    uint64_t scaled = static_cast<uint64_t>(ms) * qvxs_test_controls().bsl_pause_percent / 100;
    if (scaled != 0) sys_sleep(static_cast<uint32_t>(scaled));
}

void msp430_bsl_set_library(const char *name) {
    std::lock_guard<std::mutex> guard(g_library_lock);
    g_library_name = name != nullptr ? name : "";
}

int msp430_bsl_read_password_setting(cfg_tree_t *tree, const char *section,
                                     msp430_bsl_settings_t *settings) {
    if (tree == nullptr) return 0;
    qvxs_settings_lock();
    const char *text = nullptr;
    if (section != nullptr) {
        std::string own = std::string("device/") + section;
        text = cfg_get(tree, own.c_str(), "bsl_password");
    }
    if (text == nullptr) text = cfg_get(tree, "device", "bsl_password");
    int rc = 0;
    if (text != nullptr && *text != '\0') {
        rc = msp430_bsl_parse_password(text, settings->password);
        if (rc == 0) {
            settings->password_set = 1;
        } else {
            qvxs_log(LOG_LEVEL_ERROR, "  bsl_password: not 32 bytes in hex");
        }
    }
    qvxs_settings_unlock();
    return rc;
}

int msp430_bsl_firmware(const char *field, size_t size, bool setting_bad,
                        const msp430_bsl_settings_t *settings, msp430_bsl_step_fn enter,
                        msp430_bsl_step_fn restarted, void *context, qvxs_progress_fn progress,
                        void *progress_context) {
    const std::string path(field, strnlen(field, size));
    if (path.empty()) return ERR_INVALID_PARAMETER;
    if (setting_bad) return ERR_INVALID_DATA;
    int rc = msp430_bsl_check_image(path.c_str(), settings, nullptr);
    if (rc != 0) return rc;
    enter(context);
    rc = msp430_bsl_update(path.c_str(), progress, progress_context, settings);
    restarted(context);
    return rc;
}
