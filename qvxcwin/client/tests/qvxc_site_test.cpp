// The site session against the server library in-process: loading, the poll
// thread, device states with status records, site variables, configuration
// writes and the access check.
#include <atomic>
#include <climits>
#include <memory>
#include <vector>
#include <cstring>
#include <string>

#include "common/records/tq217_records.h"
#include "qvxcwin/client/tests/client_fixture.h"
#include "sim/sim_line.h"
#include "sim/sim_tq217.h"

namespace {

// The poll thread runs Callback while the test reads calls and sets answer, hence the atomics. An
// answer of 0 keeps the polling going; any other value ends it.
struct Owner {
    std::atomic<int> calls{0};
    std::atomic<int> answer{0};
    static int Callback(void *context) {
        auto *self = static_cast<Owner *>(context);
        self->calls++;
        return self->answer.load();
    }
};

// Short protocol waits: the simulator answers at once.
std::string DeviceSection(const std::string &section, const std::string &name,
                          const std::string &type, const std::string &path) {
    // Section and name are separate: section "b" with name "first" gives "/device/b" followed by
    // "name first". Tests rely on this to tell the tree's order from the order of creation.
    return "/device/" + section + "\nname " + name + "\ntype " + type + "\npath " + path +
           "\ntimeout 400\nerror_retries 1\ndata_error_delay 1\nbefore_8b_delay 0\n"
           "after_write_delay 0\n";
}

// The site's poll thread uses owner and the lines, so both must stay valid until the site is
// closed.
class SiteTest : public UserFolder {
protected:
    void SetUp() override {
        UserFolder::SetUp();
        // The member has no initial values, so it is zeroed before the reset works on it.
        memset(&site, 0, sizeof site);
        qvxc_site_reset(&site);
    }
    void TearDown() override {
        // Closing joins the poll thread, and only then are the lines it talks over stopped and the
        // folder removed. Another order would take a line away from a running round.
        qvxc_site_close(&site);
        for (SimLine &line : lines) line.Stop();
        UserFolder::TearDown();
    }
    // The configuration must be written before this call, as the site reads it while loading. The
    // address of owner is handed over as the callback's context.
    int Open() {
        return qvxc_site_open_dll(&site, Owner::Callback, &owner, dir.c_str(), dir.c_str(),
                                  dir.c_str());
    }
    // The pointers belong to the site and are good only while its contexts stand. Fetch them again
    // after an unload or a replaced configuration.
    std::vector<qvxc_device_t *> Devices() {
        std::vector<qvxc_device_t *> out;
        list_node_t *cursor = nullptr;
        for (qvxc_device_t *d = qvxc_site_device_first(&site, &cursor); d != nullptr;
             d = qvxc_site_device_next(&site, &cursor))
            out.push_back(d);
        return out;
    }
    qvxc_site_t site;
    Owner owner;
    SimLine lines[2];
    SimTq217 loggers[2];
};

TEST_F(SiteTest, EmptySitePollsAndCloseJoinsThePollThread) {
    WriteConfig("/site\nname plant\n/var/1\nname temp\nalias Temperature\n");
    ASSERT_EQ(0, Open());
    EXPECT_EQ(1, site.open);
    EXPECT_STREQ("plant", site.site_name);
    EXPECT_TRUE(Devices().empty());
    EXPECT_NE(0u, site.connection_time);
    qvxc_site_var_t *var = qvxc_site_var_find(&site.variables, "temp");
    ASSERT_NE(nullptr, var);
    EXPECT_STREQ("Temperature", var->alias);
    // Once per round without devices.
    EXPECT_TRUE(eventually([&] { return owner.calls >= 2; }));
    // One call may slip in between this read and the stop, and the thread makes a last one as it
    // ends. With 2 read here, up to 4 is still correct.
    int before = owner.calls;
    EXPECT_EQ(0, qvxc_site_unload(&site, true));
    // Stopped without a further round: one last call only.
    EXPECT_GE(before + 2, owner.calls.load());
    // An ordinary stop must not leave an error behind for the owner to find.
    EXPECT_FALSE(qvxc_site_take_error(&site));
    // Closing after an unload is allowed, although the poll thread has already been joined.
    EXPECT_EQ(0, qvxc_site_close(&site));
    EXPECT_EQ(0, site.open);
    // A second open of the same folder works.
    ASSERT_EQ(0, Open());
    EXPECT_STREQ("plant", site.site_name);
}

TEST_F(SiteTest, FailingOwnerEndsThePollThreadWithItsResult) {
    // Set before the open, because the poll thread may make its first call as soon as the site is
    // loaded.
    owner.answer = 7;
    ASSERT_EQ(0, Open());
    // The round's call and the one at the end.
    EXPECT_TRUE(eventually([&] { return owner.calls >= 2; }));
    EXPECT_TRUE(eventually([&] {
        // The poll thread stores its error under error_lock, so it is read under the same lock.
        // Waiting with qvxc_site_take_error would not do: a successful take clears the error that
        // the checks below need.
        lock_enter(&site.error_lock);
        int code = site.error_code;
        lock_leave(&site.error_lock);
        return code != 0;
    }));
    // Taking the error moves it into the calling thread's view as the last error, with the
    // callback's 7 as cause. The second take finds nothing.
    EXPECT_TRUE(qvxc_site_take_error(&site));
    LastError e = LastError::Get();
    EXPECT_EQ(QVXC_ERR_OWNER, e.code);
    EXPECT_EQ(7, e.cause);
    EXPECT_FALSE(qvxc_site_take_error(&site));
    // Still loaded; close joins the ended thread.
    EXPECT_EQ(1, site.open);
}

class LoggerSiteTest : public SiteTest {
protected:
    // The order matters: a line must be open before its channel path is known, the path goes into
    // the configuration, and the configuration must be on disk before the site opens.
    void SetUp() override {
        SiteTest::SetUp();
        std::string config = "/site\nname lab\n";
        for (int i = 0; i < 2; i++) {
            ASSERT_EQ(0, lines[i].Open());
            loggers[i].SetSerial(static_cast<uint16_t>(1000 + i));
            ASSERT_EQ(0, lines[i].Start(&loggers[i]));
            config += DeviceSection(i == 0 ? "b" : "a", i == 0 ? "first" : "second", "TQ217",
                                    lines[i].ChannelPath());
        }
        WriteConfig(config);
        ASSERT_EQ(0, Open());
    }
    // State 0 means the device answers. The first rounds run on the poll thread, so a test waits
    // for this before it relies on status data or sends a request.
    bool Communicating(qvxc_device_t *d) {
        return eventually([&] { return qvxc_device_get_state(d) == 0; });
    }
};

TEST_F(LoggerSiteTest, ContextsFollowTheTreeOrderAndCarryStatusRecords) {
    auto devices = Devices();
    ASSERT_EQ(2u, devices.size());
    // The tree lists "a" before "b".
    EXPECT_EQ(1u, devices[0]->device_number);
    EXPECT_STREQ("a", devices[0]->section);
    EXPECT_STREQ("second", devices[0]->name);
    EXPECT_EQ(2u, devices[1]->device_number);
    EXPECT_STREQ("first", devices[1]->name);
    for (qvxc_device_t *d : devices) {
        EXPECT_EQ(QVXC_KIND_TQ217, d->kind_code);
        EXPECT_STREQ("TQ217", d->kind_name);
        // The size must match the record type, because the status pointer is cast to that type
        // below.
        EXPECT_EQ(sizeof(tq217_status_t), d->status_size);
        EXPECT_EQ(0, strncmp(d->path, "serial:", 7));
        ASSERT_TRUE(Communicating(d));
        // The model as the server found it: 0-17, or 18 while it names none.
        ASSERT_EQ(0, qvxc_device_lock(d));
        EXPECT_LE(d->server_kind_code, 18u);
        ASSERT_EQ(0, qvxc_device_unlock(d));
    }
    // Three callbacks per round: the site and each device.
    int start = owner.calls;
    // Three more calls are one round's worth: one for the site and one for each of the two
    // devices.
    EXPECT_TRUE(eventually([&] { return owner.calls >= start + 3; }));
    // The poll thread rewrites the status record, so the lock is held for as long as the fields
    // are read.
    ASSERT_EQ(0, qvxc_device_lock(devices[0]));
    auto *status = static_cast<tq217_status_t *>(devices[0]->status);
    EXPECT_EQ(3u, status->head.hardware_version);
    EXPECT_EQ(1001, status->block.serial_number);
    ASSERT_EQ(0, qvxc_device_unlock(devices[0]));
}

// Records the progress values and can cancel at a chosen one. With the default INT32_MIN no
// ordinary progress value matches, so the request runs to its end.
struct Progress {
    std::vector<int32_t> values;
    int32_t cancel_at = INT32_MIN;
    static int Callback(void *context, int32_t value, uint32_t, const void *) {
        auto *self = static_cast<Progress *>(context);
        self->values.push_back(value);
        // A result other than 0 cancels the request, and the same number comes back to the caller.
        return value == self->cancel_at ? 995 : 0;
    }
    bool Saw(int32_t v) const {
        for (int32_t x : values)
            if (x == v) return true;
        return false;
    }
};

// Wraps a typed marshal function in one that takes void *, the form a DeviceRequest stores. As F
// is a template argument, every record type gets its own plain function, and no function is called
// through a pointer of the wrong type. R must be the type the request's buffer really has.
template <typename R, int (*F)(bbuf_t *, marshal_mode_t, R *)>
int any_record(bbuf_t *s, marshal_mode_t mode, void *r) {
    return F(s, mode, static_cast<R *>(r));
}

TEST_F(LoggerSiteTest, DeviceRequestsWriteAndReadBackThroughTheContext) {
    qvxc_device_t *d = Devices()[0];
    ASSERT_TRUE(Communicating(d));
    auto ident = std::make_unique<tq217_ident_t>();
    // Clearing the whole record gives the fields the test does not set a defined value before they
    // are sent.
    memset(ident.get(), 0, sizeof *ident);
    strcpy(ident->name, "Kitchen");
    strcpy(ident->description, "Fridge 2");
    Progress progress;
    // The write fills the input side, size, record and marshal function, and leaves the answer
    // side empty. The read further down does the reverse.
    DeviceRequest write = {101, sizeof *ident, ident.get(), 0, nullptr,
                           any_record<tq217_ident_t, marshal_tq217_ident>, nullptr,
                           Progress::Callback, &progress};
    ASSERT_EQ(0, qvxc_device_call(d, &write));
    EXPECT_TRUE(progress.Saw(1001));
    EXPECT_TRUE(progress.Saw(1002));

    auto back = std::make_unique<tq217_ident_t>();
    DeviceRequest read = {100, 0, nullptr, sizeof *back, back.get(), nullptr,
                          any_record<tq217_ident_t, marshal_tq217_ident>, nullptr, nullptr};
    ASSERT_EQ(0, qvxc_device_call(d, &read));
    // The strings come from a second request into a fresh record, so they show what the logger
    // stored and not what the test still held.
    EXPECT_STREQ("Kitchen", back->name);
    EXPECT_STREQ("Fridge 2", back->description);

    // Without an answer buffer the request points at the context's answer.
    DeviceRequest raw = {100, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr};
    ASSERT_EQ(0, qvxc_device_call(d, &raw));
    // The request borrows the context's buffer and gets no copy, so there is nothing to free and
    // the bytes must be used before the device's next request.
    EXPECT_EQ(d->answer.length, raw.answer_size);
    EXPECT_EQ(d->answer.start, raw.answer);
    EXPECT_GT(raw.answer_size, 0u);

    // A raw copy shorter than the answer takes its first bytes only.
    uint8_t head[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    // With no marshal function the bytes are copied as they came. The size of head limits the copy
    // to 4 bytes, and the 0xAA filling would show up if nothing were written.
    DeviceRequest copy = {100, 0, nullptr, sizeof head, head, nullptr, nullptr, nullptr, nullptr};
    ASSERT_EQ(0, qvxc_device_call(d, &copy));
    EXPECT_EQ(0, memcmp(head, d->answer.start, sizeof head));
}

TEST_F(LoggerSiteTest, CancelAndBadDeviceKeepTheServersCode) {
    qvxc_device_t *d = Devices()[0];
    ASSERT_TRUE(Communicating(d));
    Progress progress;
    // The write test above sees 1001 as a progress value. Here the callback answers it with 995,
    // which must arrive unchanged as result and as cause.
    progress.cancel_at = 1001;
    DeviceRequest read = {100, 0, nullptr, 0, nullptr, nullptr, nullptr, Progress::Callback,
                          &progress};
    EXPECT_EQ(995, qvxc_device_call(d, &read));
    LastError e = LastError::Get();
    EXPECT_EQ(QVXC_ERR_SERVER, e.code);
    EXPECT_EQ(995, e.cause);

    uint32_t number = d->device_number;
    // The site has devices 1 and 2 only, so the server refuses number 9. The right number is put
    // back straight after the call, before the context is used again.
    d->device_number = 9;
    EXPECT_EQ(0x3000000b, qvxc_device_call(d, &read));
    d->device_number = number;
    e = LastError::Get();
    EXPECT_EQ(QVXC_ERR_SERVER, e.code);
    EXPECT_EQ(0x3000000b, e.cause);
    EXPECT_FALSE(e.text.empty());
}

TEST_F(LoggerSiteTest, ReplacedConfigurationRebuildsTheContexts) {
    cfg_tree_t tree;
    cfg_zero(&tree);
    ASSERT_EQ(0, cfg_init(&tree));
    ASSERT_EQ(0, qvxc_site_get_config(&site, &tree));
    EXPECT_STREQ("lab", cfg_get(&tree, "site", "name"));
    // Removing "a" leaves only "b", whose device was number 2. Numbers are handed out anew by
    // position, so "first" becomes number 1.
    ASSERT_TRUE(cfg_section_delete(&tree, "device/a"));
    ASSERT_EQ(0, qvxc_site_set_config(&site, &tree));
    // The old contexts were replaced, so the list has to be read again.
    auto devices = Devices();
    ASSERT_EQ(1u, devices.size());
    EXPECT_EQ(1u, devices[0]->device_number);
    EXPECT_STREQ("first", devices[0]->name);
    EXPECT_EQ(1, site.open);
    // Not only the list is rebuilt: the remaining logger is polled again.
    EXPECT_TRUE(Communicating(devices[0]));
    // The tree stayed the test's own after the site took the configuration, and is freed here.
    cfg_free(&tree);
}

TEST_F(LoggerSiteTest, WithoutAdministrationRightNothingIsStopped) {
    // Changed while no poll thread reads it.
    ASSERT_EQ(0, qvxc_site_unload(&site, true));
    // An in-process session opens with all rights, so the read-only case is made by overwriting
    // the level directly.
    site.session.access_level = QVXS_RIGHT_READ;
    ASSERT_EQ(0, qvxc_site_load(&site));
    cfg_tree_t tree;
    cfg_zero(&tree);
    ASSERT_EQ(0, cfg_init(&tree));
    uint8_t count = 1;
    char ports[64];
    // Each of these calls needs the administration right and must check it before stopping the
    // polling. The open flag, the two devices and the further callbacks below show that the site
    // was left running.
    EXPECT_EQ(QVXC_ERR_ACCESS, qvxc_site_scan(&site, nullptr, &tree, &count));
    EXPECT_EQ(QVXC_ERR_ACCESS, qvxc_site_get_config(&site, &tree));
    EXPECT_EQ(QVXC_ERR_ACCESS, qvxc_site_set_config(&site, &tree));
    EXPECT_EQ(QVXC_ERR_ACCESS, qvxc_site_save_config(&site, &tree));
    EXPECT_EQ(QVXC_ERR_ACCESS, qvxc_site_get_ports(&site, nullptr, ports, sizeof ports));
    EXPECT_EQ(1, site.open);
    EXPECT_EQ(2u, Devices().size());
    int start = owner.calls;
    EXPECT_TRUE(eventually([&] { return owner.calls > start; }));
    cfg_free(&tree);
}

}  // namespace

namespace {

// A server that answers the scan, and whose configuration answer (the
// reload after the scan) works or fails as the test says.
struct ScanServer {
    // The server functions are plain pointers without a context, so what the test sets and counts
    // has to be static. It therefore lasts from one test to the next.
    static inline bool reload_fails = false;
    static inline int calls_135 = 0;
    // The text is copied into malloc memory that the client gives back through Free. The length
    // counts the terminator: "/site\nname lab\n" has 15 characters and makes an answer of 16
    // bytes.
    static int Answer(qvxs_request_t *r, const char *text) {
        size_t n = strlen(text) + 1;
        auto *bytes = static_cast<uint8_t *>(malloc(n));
        if (bytes == nullptr) return ERR_NOT_ENOUGH_MEMORY;
        memcpy(bytes, text, n);
        r->answer->start = r->answer->cursor = bytes;
        r->answer->capacity = r->answer->length = static_cast<uint32_t>(n);
        return 0;
    }
    static int Call(qvxs_request_t *r) {
        switch (r->command) {
        case 139: return Answer(r, "/site\nname lab\n/device/1\nname found\ntype TQ217\npath serial:/dev/ttyS7\n");
        case 135:
            calls_135++;
            // The call is counted before this check, so a refused reload shows up in calls_135 as
            // well.
            if (reload_fails) return 0x30000002;
            return Answer(r, "/site\nname lab\n");
        case 133:
        case 134:
            // No devices with states, no variables: an empty answer.
            if (r->answer != nullptr) {
                // The buffer is emptied but kept, so whoever holds the answer can still use or
                // free it.
                r->answer->length = 0;
                r->answer->cursor = r->answer->start;
            }
            return 0;
        default: return 0x3000000b;
        }
    }
    // Matches the malloc in Answer. Zeroing the buffer makes a second release harmless, since free
    // accepts null.
    static int Free(bbuf_t *answer) {
        free(answer->start);
        memset(answer, 0, sizeof *answer);
        return 0;
    }
    // Only the text is supplied; the cause a test sees comes from the value Call returned.
    static int GetError(int *, int *, const char **text) {
        if (text != nullptr) *text = "reload refused";
        return 0;
    }
};

class ScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        memset(&site, 0, sizeof site);
        // No library is loaded for this site. The fixture fills in the session by hand, marked as
        // in-process with full rights, so that requests go to ScanServer.
        ASSERT_EQ(0, qvxc_site_init(&site, nullptr, nullptr));
        site.session.in_process = 1;
        site.session.access_level = 0xFF;
        site.session.server_call = ScanServer::Call;
        site.session.server_free = ScanServer::Free;
        site.session.server_get_error = ScanServer::GetError;
        cfg_zero(&tree);
        ASSERT_EQ(0, cfg_init(&tree));
        ScanServer::calls_135 = 0;
    }
    void TearDown() override {
        qvxc_site_close(&site);
        cfg_free(&tree);
    }
    qvxc_site_t site;
    cfg_tree_t tree;
};

TEST_F(ScanTest, AFailedReloadIsTheScansFailure) {
    ScanServer::reload_fails = true;
    uint8_t count = 1;
    // The scan itself succeeds. The failure comes from loading the configuration again afterwards,
    // and it becomes the result of the whole call.
    EXPECT_EQ(0x30000002, qvxc_site_scan(&site, nullptr, &tree, &count));
    LastError e = LastError::Get();
    EXPECT_EQ(QVXC_ERR_SERVER, e.code);
    EXPECT_EQ(0x30000002, e.cause);
    EXPECT_EQ("reload refused", e.text);
    // One attempt only: a refused reload is not repeated.
    EXPECT_EQ(1, ScanServer::calls_135);
    // The scan's answer reached the tree; the site is unloaded.
    EXPECT_STREQ("found", cfg_get(&tree, "device/1", "name"));
    EXPECT_EQ(0, site.open);
}

TEST_F(ScanTest, ASuccessfulReloadLeavesTheSiteLoaded) {
    // Set explicitly, because SetUp resets the counter but not this flag, and another test may
    // have left it true.
    ScanServer::reload_fails = false;
    uint8_t count = 1;
    EXPECT_EQ(0, qvxc_site_scan(&site, nullptr, &tree, &count));
    // The device can only come from the scan's answer, as the configuration read on reload lists
    // none.
    EXPECT_STREQ("TQ217", cfg_get(&tree, "device/1", "type"));
    EXPECT_EQ(1, site.open);
    // The reload started the polling again; it is stopped here before the fixture is torn down.
    EXPECT_EQ(0, qvxc_site_unload(&site, true));
}

}  // namespace
