// The device scan over pseudo-terminals listed as serial ports, with a
// model driver of the test that answers when the simulated device on the
// line is of the row's type; and the serial-port list.
#include "server/qvxs_scan.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/comm/comm_serial.h"
#include "common/comm/comm_tcp.h"
#include "common/comm/comm_usb.h"
#include "common/comm/tests/ftdi_tree_helper.h"
#include "common/cstr.h"
#include "common/err.h"
#include "server/tests/access_point_fixture.h"

namespace {

// A device on the master side of a pseudo-terminal: answers "yes" to a
// line that names its type, "no" to any other.
class PtyDevice {
public:
    // A silent device never answers.
    explicit PtyDevice(const std::string &type, bool silent = false) : type_(type), silent_(silent) {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        termios raw;
        tcgetattr(slave_, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
        name_ = ptsname(master_);
        thread_ = std::thread([this] { Run(); });
    }
    ~PtyDevice() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        close(master_);
        close(slave_);
    }
    const std::string &name() const { return name_; }

private:
    void Run() {
        std::string line;
        while (!stop_) {
            pollfd fd = {master_, POLLIN, 0};
            if (poll(&fd, 1, 10) <= 0) continue;
            char byte;
            if (read(master_, &byte, 1) != 1) continue;
            if (byte != '\n') {
                line += byte;
                continue;
            }
            const char *reply = line == type_ ? "yes\n" : "no\n";
            if (!silent_ && write(master_, reply, strlen(reply)) < 0) return;
            line.clear();
        }
    }
    std::string type_;
    bool silent_;
    std::string name_;
    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct scan_context_t {
    comm_channel_t *channel;
    std::string type;
};

std::atomic<int> g_detects{0};
std::atomic<bool> g_claim_ftdi{false};
std::mutex g_detected_on_lock;
std::set<std::string> g_detected_on;  // paths the detections asked on

// Claims every type on a serial path (and on an FTDI path when asked);
// DETECT asks the line.
int scan_driver(qvxs_device_t *device, uint32_t function, void *args) {
    auto *context = static_cast<scan_context_t *>(device->context);
    switch (function) {
    case QVXS_FN_CREATE: {
        auto *a = static_cast<qvxs_device_create_args_t *>(args);
        bool ftdi = g_claim_ftdi && strncmp(a->path, "usb:ftd2xx/", 11) == 0;
        if (strncmp(a->path, "serial:", 7) != 0 && !ftdi) return 0;
        device->context = new scan_context_t{a->channel, a->type};
        return 0;
    }
    case QVXS_FN_DESTROY:
        delete context;
        device->context = nullptr;
        return 0;
    case QVXS_FN_DETECT: {
        ++g_detects;
        {
            std::lock_guard<std::mutex> l(g_detected_on_lock);
            g_detected_on.insert(context->channel->path);
        }
        auto *a = static_cast<qvxs_device_detect_args_t *>(args);
        std::string ask = context->type + "\n";
        uint32_t length = uint32_t(ask.size());
        int rc = comm_write(context->channel, &length, ask.data(), 1000);
        std::string reply;
        while (rc == 0) {
            char byte;
            length = 1;
            rc = comm_read(context->channel, &length, &byte, 1000);
            if (rc != 0 || byte == '\n') break;
            reply += byte;
        }
        a->answered = reply == "yes";
        return rc;
    }
    }
    return ERR_INVALID_PARAMETER;
}

const qvxs_driver_entry scan_types[] = {test_model_driver, scan_driver, nullptr};

struct progress_log_t {
    std::mutex m;
    std::vector<std::pair<int32_t, std::string>> values;
    int stop_after_206 = -1;  // answer 206 with 1 from this question on
    int asked = 0;
    bool stop_on_percent = false;  // answer 206 with 1 once a percentage came
    bool percent_seen = false;
};

int record_progress(void *context, int32_t value, uint32_t length, const void *data) {
    auto *log = static_cast<progress_log_t *>(context);
    std::lock_guard<std::mutex> l(log->m);
    log->values.emplace_back(value, std::string(static_cast<const char *>(data), data ? length : 0));
    if (value == 203 && length == 1) log->percent_seen = true;
    if (value == 206) {
        ++log->asked;
        if (log->stop_on_percent && log->percent_seen) return 1;
        if (log->stop_after_206 >= 0 && log->asked > log->stop_after_206) return 1;
    }
    return 0;
}

class ScanTest : public SiteFixture {
protected:
    void SetUp() override {
        SiteFixture::SetUp();
        comm_register_driver(&comm_serial_driver);
        qvxs_site_destroy();
        qvxs_device_types_replace(scan_types);
        ASSERT_EQ(0, rebuild("/device/1\nname d1\ntype TEST\npath test:a\n"));
        controls_.Set([](qvxs_test_controls_t &c) { c.scan = {1, 5, 15000}; });
        sysfs = dir + "/tty";
        std::filesystem::create_directories(sysfs);
        std::filesystem::create_directories(dir + "/drivers/pty_test");
        comm_serial_port_list_set_roots(sysfs.c_str(), "/dev/pts");
        g_detects = 0;
        g_claim_ftdi = false;
        g_detected_on.clear();
    }
    void TearDown() override {
        g_claim_ftdi = false;
        comm_usb_set_delays(1000, 500);
        comm_serial_port_list_set_roots(nullptr, nullptr);
        SiteFixture::TearDown();
    }
    // Lists the device's line as a serial port.
    void list_port(const PtyDevice &device) {
        std::string number = device.name().substr(device.name().rfind('/') + 1);
        std::filesystem::create_directories(sysfs + "/" + number + "/device");
        std::filesystem::create_directory_symlink(dir + "/drivers/pty_test",
                                                  sysfs + "/" + number + "/device/driver");
    }
    int call(uint32_t command, const std::string &input, std::string *answer) {
        bbuf_t in, out;
        bbuf_zero(&in);
        bbuf_zero(&out);
        bbuf_set(&in, input.data(), uint32_t(input.size()));
        qvxs_progress_t record = {record_progress, &progress};
        qvxs_request_t request = {command, 0, 0, &in, &out, nullptr, nullptr, &record, QVXS_RIGHTS_ALL};
        int rc = qvxs_call(&request);
        answer->assign(reinterpret_cast<const char *>(out.start), out.start ? out.length : 0);
        bbuf_free(&in);
        bbuf_free(&out);
        return rc;
    }
    std::string device_list() {
        std::string answer;
        bbuf_t out;
        bbuf_zero(&out);
        qvxs_request_t request = {131, 0, 0, nullptr, &out, nullptr, nullptr, nullptr, QVXS_RIGHTS_ALL};
        EXPECT_EQ(0, qvxs_call(&request));
        answer.assign(reinterpret_cast<const char *>(out.start), out.start ? out.length : 0);
        bbuf_free(&out);
        return answer;
    }
    std::string empty_configuration() {
        cfg_tree_t tree;
        cfg_zero(&tree);
        cfg_init(&tree);
        char *text = nullptr;
        cfg_to_text(&tree, &text);
        std::string result = text != nullptr ? text : "";
        free(text);
        cfg_free(&tree);
        return result + std::string(1, '\0');
    }
    // The devices of the proposed configuration, each as "type path
    // interface name", sorted.
    static std::vector<std::string> proposed(const std::string &answer) {
        cfg_tree_t tree;
        cfg_zero(&tree);
        cfg_init(&tree);
        std::vector<std::string> found;
        EXPECT_EQ('\0', answer.back());
        EXPECT_EQ(0, cfg_parse(&tree, answer.c_str()));
        cfg_iter_t iter;
        if (cfg_section_first(&tree, "device", &iter)) {
            while (cfg_node_t *entry = cfg_section_next_node(&tree, &iter)) {
                found.push_back(std::string(cfg_node_get(entry, "type")) + " " + cfg_node_get(entry, "path") +
                                " " + cfg_node_get(entry, "interface") + " " + cfg_node_get(entry, "name"));
            }
        }
        cfg_free(&tree);
        std::sort(found.begin(), found.end());
        return found;
    }
    std::string sysfs;
    progress_log_t progress;
};

TEST_F(ScanTest, FindsTheDevicesOnTheSerialPortsAndRebuildsTheSite) {
    PtyDevice first("TQ217"), second("TQ241");
    ASSERT_FALSE(first.name().empty());
    ASSERT_FALSE(second.name().empty());
    list_port(first);
    list_port(second);
    std::string answer;
    ASSERT_EQ(0, call(139, std::string(1, char(255)), &answer));
    std::vector<std::string> found = proposed(answer);
    bool first_listed_first = cstr_compare_natural(first.name().c_str(), second.name().c_str(), nullptr) < 0;
    std::vector<std::string> expected = {
        "TQ217 serial:" + first.name() + " 0 TQ217_" + (first_listed_first ? "1" : "2"),
        "TQ241 serial:" + second.name() + " 0 TQ241_" + (first_listed_first ? "2" : "1"),
    };
    EXPECT_EQ(expected, found);
    // Progress: 204, 205, the port list's own, 203 without data, then the
    // questions and percentages, rising to the end.
    std::lock_guard<std::mutex> l(progress.m);
    ASSERT_GE(progress.values.size(), 4u);
    EXPECT_EQ(204, progress.values[0].first);
    EXPECT_EQ(205, progress.values[1].first);
    size_t list_done = 0;
    for (size_t i = 2; i < progress.values.size() && list_done == 0; ++i)
        if (progress.values[i].first == 203) list_done = i;
    ASSERT_NE(0u, list_done);
    EXPECT_EQ("", progress.values[list_done].second);
    for (size_t i = 2; i < list_done; ++i) EXPECT_LE(progress.values[i].first, 100);
    int last = -1, percentages = 0;
    for (size_t i = list_done + 1; i < progress.values.size(); ++i) {
        const auto &v = progress.values[i];
        EXPECT_TRUE(v.first == 206 || v.first == 203) << v.first;
        if (v.first == 203) {
            ASSERT_EQ(1u, v.second.size());
            int percent = uint8_t(v.second[0]);
            EXPECT_GE(percent, last);
            EXPECT_LE(percent, 100);
            last = percent;
            ++percentages;
        }
    }
    // One step per row and group: 25 x (2 serial + 22 USB).
    EXPECT_EQ(25 * 24, percentages);
    // Each model row is tried once per line until the hit, none after it.
    EXPECT_EQ(1 + 6, g_detects.load());
    // The server's own site is back.
    EXPECT_EQ("1 TEST d1\n", device_list());
}

// The scan tries the FTDI paths of a description at four indexes; one
// converter attached is found once, at its own index, although a device's
// path with a higher index would fall back to it.
TEST_F(ScanTest, OneConverterIsFoundOnce) {
    PtyDevice device("TQ212");
    ASSERT_FALSE(device.name().empty());
    FtdiTree tree;
    tree.AddDevice("1-1", "QELTRO TQ-212", "FT01", {{"ttyUSB0", device.name()}});
    tree.Use();
    comm_usb_set_delays(0, 0);
    comm_registry_init();
    ASSERT_EQ(0, comm_register_driver(&test_comm_driver));
    ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
    ASSERT_EQ(0, comm_register_driver(&comm_usb_driver));
    g_claim_ftdi = true;
    std::string answer;
    ASSERT_EQ(0, call(139, std::string(1, char(255)), &answer));
    EXPECT_EQ((std::vector<std::string>{"TQ212 usb: 0 TQ212_1"}), proposed(answer));
    EXPECT_EQ(std::set<std::string>{"usb:ftd2xx/QELTRO TQ-212/0:19200/8/E/1/N"}, g_detected_on);
    EXPECT_EQ("1 TEST d1\n", device_list());
    // The path of a configured device at index 1 reaches the one converter.
    comm_channel_t channel;
    comm_zero(&channel);
    const char *path = "usb:ftd2xx/QELTRO TQ-212/1:19200/8/E/1/N";
    ASSERT_EQ(0, comm_create(&channel, path));
    EXPECT_EQ(0, comm_open(&channel, path, false));
    comm_destroy(&channel);
}

TEST_F(ScanTest, LimitZeroOrAStopAnswersWithoutDevices) {
    PtyDevice device("TQ212");
    list_port(device);
    struct {
        uint8_t limit;
        int stop_after;
    } cases[] = {{0, -1}, {255, 0}};
    for (const auto &c : cases) {
        progress.values.clear();
        progress.asked = 0;
        progress.stop_after_206 = c.stop_after;
        std::string answer;
        ASSERT_EQ(0, call(139, std::string(1, char(c.limit)), &answer));
        EXPECT_EQ(empty_configuration(), answer);
        EXPECT_EQ(0, g_detects.load());
        EXPECT_EQ("1 TEST d1\n", device_list());
    }
    // A stop at the first question asks no more.
    EXPECT_EQ(1, progress.asked);
    // No input byte: refused, the site kept.
    std::string answer;
    EXPECT_EQ(QVXS_ERR_COMMAND, call(139, "", &answer));
    EXPECT_EQ("1 TEST d1\n", device_list());
}

// qvxs_close while a remote client's scan waits on a silent line: the scan
// stops, the server is not rebuilt, and the closing thread waits for the
// session without polling (a handful of voluntary context switches, where
// a wait that looks every millisecond makes one each time).
TEST_F(ScanTest, CloseDuringARemoteScanEndsItWithoutPolling) {
    PtyDevice silent("", true);
    list_port(silent);
    comm_register_driver(&comm_tcp_driver);
    ASSERT_EQ(0, rebuild("/device/1\nname d1\ntype TEST\npath test:a\n/user/1\nlogin anna\npassword " +
                         md5_hex("pw") + "\nrights a\n"));
    int port = free_port();
    serve_on_port(port, qvxs_call);
    Peer peer(port);
    ASSERT_TRUE(peer.connected());
    std::string banner = qvxs_get_banner();
    ASSERT_EQ(banner + "\r\n\r\n", peer.receive(banner.size() + 4));
    peer.send_text("login anna pw\n");
    ASSERT_EQ("0 0 Ok\r\n", peer.receive(8));
    peer.send_text(frame(139, 0, 0, std::string(1, char(5))));
    ASSERT_TRUE(eventually([] { return g_detects.load() > 0; }));

    rusage before, after;
    getrusage(RUSAGE_THREAD, &before);
    qvxs_close();
    getrusage(RUSAGE_THREAD, &after);
    EXPECT_LT(after.ru_nvcsw - before.ru_nvcsw, 100);
    // The scan stopped at the row it was on: 25 rows would take 25 s.
    EXPECT_LE(g_detects.load(), 2);
    EXPECT_TRUE(peer.ended());
}

int percentages(progress_log_t &log) {
    std::lock_guard<std::mutex> l(log.m);
    int count = 0;
    for (const auto &v : log.values) count += v.first == 203 && v.second.size() == 1;
    return count;
}

TEST_F(ScanTest, FoundLimitAndStopEndTheScanEarly) {
    PtyDevice device("TQ217");
    list_port(device);
    // A limit of one: the device found is answered.
    std::string answer;
    ASSERT_EQ(0, call(139, std::string(1, char(1)), &answer));
    EXPECT_NE(std::string::npos, answer.find("type TQ217\n"));
    EXPECT_NE(std::string::npos, answer.find("path serial:" + device.name() + "\n"));
    EXPECT_EQ("1 TEST d1\n", device_list());
    // A stop answered once the steps began ends the scan there.
    progress.values.clear();
    progress.percent_seen = false;
    progress.stop_on_percent = true;
    g_detects = 0;
    ASSERT_EQ(0, call(139, std::string(1, char(255)), &answer));
    EXPECT_EQ('\0', answer.back());
    EXPECT_GE(percentages(progress), 1);
    EXPECT_LT(percentages(progress), 25 * 23);
    EXPECT_EQ(0, g_detects.load());  // the USB phase comes first; the serial line never starts
    EXPECT_EQ("1 TEST d1\n", device_list());
}

TEST(ScanPercent, SquaredWithoutOverflow) {
    struct {
        uint32_t steps, total;
        uint8_t percent;
    } cases[] = {
        {0, 600, 0}, {300, 600, 24}, {600, 600, 99}, {70000, 70000, 99}, {1, 1, 50}, {700, 600, 100},
    };
    for (const auto &c : cases) EXPECT_EQ(c.percent, qvxs_scan_percent(c.steps, c.total)) << c.steps;
    EXPECT_EQ(3u, qvxs_model_code("TQ217"));
    EXPECT_EQ(18u, qvxs_model_code("TQ999"));
    EXPECT_STREQ("TQ423", qvxs_model_name(17));
    EXPECT_EQ(nullptr, qvxs_model_name(18));
}

TEST_F(ScanTest, PortListNamesTheLines) {
    std::string answer;
    ASSERT_EQ(0, call(140, "", &answer));
    EXPECT_EQ(std::string(1, '\0'), answer);
    PtyDevice first("TQ217");
    list_port(first);
    progress.values.clear();
    ASSERT_EQ(0, call(140, "", &answer));
    EXPECT_EQ(first.name() + "\n" + std::string(1, '\0'), answer);
    ASSERT_FALSE(progress.values.empty());
    EXPECT_EQ(0, progress.values[0].first);
    EXPECT_EQ("", progress.values[0].second);
}

}  // namespace
