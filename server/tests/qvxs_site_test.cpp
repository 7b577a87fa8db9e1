// The site built from the settings: groups by path, USB indexes, the
// configuration errors, site variables and the site thread.
#include "server/qvxs_site.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/comm/comm_serial.h"
#include "common/err.h"
#include "server/drivers/qvxs_driver.h"
#include "server/qvxs.h"
#include "server/tests/site_fixture.h"
#include "server/tests/test_driver.h"

namespace {

// Gives the device numbers of the current site, one inner vector per group, both in list order.
// Devices 1 and 3 on one path and 2 on another give {{1, 3}, {2}}.
std::vector<std::vector<uint32_t>> layout() {
    std::vector<std::vector<uint32_t>> groups;
    qvxs_site_t *site = qvxs_get_site();
    for (list_node_t *g = list_begin(&site->groups); g != nullptr; g = list_node_next(g)) {
        auto *group = static_cast<qvxs_group_t *>(list_node_data(g));
        // The vector is added before the devices are walked, so a group without devices would show
        // up as an empty entry instead of vanishing.
        groups.emplace_back();
        for (list_node_t *d = list_begin(&group->devices); d != nullptr; d = list_node_next(d))
            groups.back().push_back(static_cast<qvxs_device_t *>(list_node_data(d))->number);
    }
    return groups;
}

// Walks the groups in the same order as layout(), so entry i of both results belongs to the same
// group.
std::vector<std::string> paths() {
    std::vector<std::string> out;
    qvxs_site_t *site = qvxs_get_site();
    for (list_node_t *g = list_begin(&site->groups); g != nullptr; g = list_node_next(g))
        out.push_back(static_cast<qvxs_group_t *>(list_node_data(g))->path);
    return out;
}

using SiteTest = SiteFixture;

TEST_F(SiteTest, DevicesShareTheGroupOfTheirPath) {
    // Device 1 opens the group for test:A, device 2 the one for test:B, and device 3 joins the
    // first. Device 4 gets a third group because paths are compared with case: test:a is not
    // test:A.
    ASSERT_EQ(0, rebuild("/site\nname plant\n"
                         "/device/1\nname a\ntype TEST\npath test:A\n"
                         "/device/2\nname b\ntype TEST2\npath test:B\n"
                         "/device/3\nname c\ntype TEST\npath test:A\n"
                         "/device/4\nname d\ntype TEST\npath test:a\n"));
    EXPECT_STREQ("plant", qvxs_get_site()->name);
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{1, 3}, {2}, {4}}), layout());
    EXPECT_EQ((std::vector<std::string>{"test:A", "test:B", "test:a"}), paths());
    EXPECT_EQ(4u, qvxs_get_site()->device_count);
    // The lookup goes by the number in the section name, here /device/3, and gives null for a
    // number that is not configured.
    qvxs_device_t *device = qvxs_site_find_device(qvxs_get_site(), 3);
    ASSERT_NE(nullptr, device);
    EXPECT_STREQ("c", device->name);
    EXPECT_STREQ("TEST", device->type);
    EXPECT_EQ(nullptr, qvxs_site_find_device(qvxs_get_site(), 5));
    // Every driver context is released with the site.
    qvxs_site_destroy();
    EXPECT_EQ(test_control().creates.load(), test_control().destroys.load());
    // qvxs_get_site can still be called after the destroy; the site it gives has no groups.
    EXPECT_TRUE(layout().empty());
}

TEST_F(SiteTest, PortBecomesASerialPathWrittenBack) {
    // The path made from the port starts with "serial:", and a path whose prefix no registered
    // driver takes fails the rebuild, as the "no channel driver" row further down shows.
    comm_register_driver(&comm_serial_driver);
    ASSERT_EQ(0, rebuild("/device/1\nname a\ntype TEST\nport COM3\n"));
    EXPECT_EQ((std::vector<std::string>{"serial:COM3"}), paths());
    // The completed path is saved to the settings file by the rebuild itself, not just kept in
    // memory.
    EXPECT_NE(std::string::npos, read_file(dir + "/qvxs.cfg").find("path serial:COM3"));
    // The configuration has no /site section, and "?" stands in for the name.
    EXPECT_STREQ("?", qvxs_get_site()->name);
}

TEST_F(SiteTest, UsbPathsTakeTheFirstFreeIndex) {
    const std::string tq205 = "usb:libusb/2047/0A46/QELTRO/QELTRO TQ-205//1/0/1/129/";
    struct row_t {
        const char *type;
        const char *config;
        std::vector<std::string> paths;
    };
    // Two bare "usb:" paths of one model are completed to indexes 0 and 1. A written index is not
    // kept: 5 becomes 0, since nothing else holds 0. TQ224 has no path of its own to offer, as
    // UsbPathOfEachModel checks, so its path stays as configured.
    const row_t rows[] = {
        {"TQ205",
         "/device/1\nname a\ntype TQ205\npath usb:\n/device/2\nname b\ntype TQ205\npath usb:\n",
         {tq205 + "0", tq205 + "1"}},
        {"TQ217", "/device/1\nname a\ntype TQ217\npath usb:ftd2xx/QELTRO TQ-218/5:9600/8/N/1/N\n",
         {"usb:ftd2xx/QELTRO TQ-218/0:9600/8/N/1/N"}},
        {"TQ224", "/device/1\nname a\ntype TQ224\npath usb:ftd2xx/any/0:9600/8/N/1/N\n",
         {"usb:ftd2xx/any/0:9600/8/N/1/N"}},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.type);
        // Set before the rebuild, because that is when the devices of this type are created.
        test_control().extra_type = row.type;
        ASSERT_EQ(0, rebuild(row.config));
        EXPECT_EQ(row.paths, paths());
    }
}

TEST_F(SiteTest, ConfigurationErrorsFailTheWholeSite) {
    struct row_t {
        const char *what;
        std::string config;
        int fault;
        int code;
        // A value of -1 skips the check of the reported error, for the row whose code comes
        // straight from the failing create.
        int inner;
        std::string text;
    };
    // A valid entry comes first in each row, so the error is met with a good device already in the
    // configuration, and that one must not survive either.
    const std::string good = "/device/1\nname a\ntype TEST\npath test:A\n";
    const row_t rows[] = {
        {"no name", good + "/device/2\ntype TEST\npath test:B\n", 0, 0x30000009, 13,
         "device entry without name/type: /device/2"},
        {"no type", good + "/device/2\nname b\npath test:A\n", 0, 0x30000009, 13,
         "device entry without name/type: /device/2"},
        {"no path", good + "/device/x\nname b\ntype TEST\n", 0, 0x30000009, 13,
         "device entry without path: /device/x"},
        {"unknown type", good + "/device/2\nname b\ntype TQ999\npath test:A\n", 0, 0x30000009, 13,
         "unknown device type: TQ999"},
        {"no channel driver", good + "/device/2\nname b\ntype TEST\npath nowhere:1\n", 0,
         0x30000006, 67, "cannot create communication device: nowhere:1"},
        {"failing create", good, ERR_NOT_ENOUGH_MEMORY, ERR_NOT_ENOUGH_MEMORY, -1, ""},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        test_control().create_fault = row.fault;
        EXPECT_EQ(row.code, rebuild(row.config));
        test_control().create_fault = 0;
        if (row.inner >= 0) {
            int code = 0, inner = 0;
            const char *text = nullptr;
            err_get(&code, &inner, nullptr, &text);
            EXPECT_EQ(row.code, code);
            EXPECT_EQ(row.inner, inner);
            // rfind with position 0 matches only at the start of the text. The message is compared
            // as a prefix because the reporter appends the text of the inner code, 13 or 67, after
            // it.
            EXPECT_EQ(0, std::string(text).rfind(row.text, 0)) << text;
        }
        // No device of the configuration runs.
        EXPECT_TRUE(layout().empty());
        // Equal totals show that whatever was created before the error was also released,
        // including the device of the valid entry.
        EXPECT_EQ(test_control().creates.load(), test_control().destroys.load());
        EXPECT_EQ(0u, qvxs_get_site()->device_count);
    }
}

TEST_F(SiteTest, VariablesFromTheSettings) {
    // A variable needs both a name and an alias: the second entry has no alias and the third no
    // name, so one of the three is kept.
    ASSERT_EQ(0, rebuild("/var/1\nname temp\nalias Temperature\n/var/2\nname lonely\n"
                         "/var/3\nalias nameless\n"));
    qvxs_site_var_table_t *table = &qvxs_get_site()->variables;
    EXPECT_EQ(1u, list_count(&table->vars));
    qvxs_site_var_t *var = qvxs_site_var_find(table, "temp");
    ASSERT_NE(nullptr, var);
    EXPECT_STREQ("Temperature", var->alias);
    EXPECT_EQ(nullptr, qvxs_site_var_find(table, "lonely"));
}

TEST(SiteVariables, SetKeepsAnAliasAndCutsTexts) {
    qvxs_site_var_table_t table;
    ASSERT_EQ(0, qvxs_site_var_table_init(&table));
    // An empty alias leaves the place free, so the second call can still fill it with "first",
    // while "second" comes too late. A null text keeps the old one, which is how "t2" outlives the
    // third call. The flags are overwritten by each call and end as 7, 8 and 9.
    ASSERT_EQ(0, qvxs_site_var_set(&table, "v", "", "t1", nullptr, 1, 2, 3));
    ASSERT_EQ(0, qvxs_site_var_set(&table, "v", "first", nullptr, "t2", 4, 5, 6));
    ASSERT_EQ(0, qvxs_site_var_set(&table, "v", "second", std::string(30, 'x').c_str(), nullptr,
                                   7, 8, 9));
    // The 150-character name is stored as its first 99 characters and is found under that
    // shortened name below. A null alias does not stop the entry from being made.
    ASSERT_EQ(0, qvxs_site_var_set(&table, std::string(150, 'n').c_str(), nullptr, nullptr,
                                   nullptr, 0, 0, 0));
    EXPECT_EQ(2u, list_count(&table.vars));
    qvxs_site_var_t *v = qvxs_site_var_find(&table, "v");
    ASSERT_NE(nullptr, v);
    EXPECT_STREQ("first", v->alias);  // set once, while it was empty
    // The text of 30 characters was cut to 19 when it was stored.
    EXPECT_EQ(std::string(19, 'x'), v->text1);
    EXPECT_STREQ("t2", v->text2);
    EXPECT_EQ(7, v->flag1);
    EXPECT_EQ(8, v->flag2);
    EXPECT_EQ(9, v->flag3);
    EXPECT_NE(nullptr, qvxs_site_var_find(&table, std::string(99, 'n').c_str()));
    // Names are compared with case, so "V" does not find "v".
    EXPECT_EQ(nullptr, qvxs_site_var_find(&table, "V"));
    qvxs_site_var_table_free(&table);
}

TEST_F(SiteTest, UsbPathOfEachModel) {
    struct row_t {
        const char *type;
        int interface_number;
        // The index the path is to carry. 19 appears unchanged in the TQ414 path, while a negative
        // value counts as 0, as -4 does for TQ251v2.
        int first;
        const char *path;  // null: none
    };
    const row_t rows[] = {
        {"TQ211", 1, 0, "usb:ftd2xx/1Wire/0:9600/8/N/1/dtrrts"},
        {"KAPSEL_22", 0, 2, "usb:ftd2xx/QELTRO RI-208/2:9600/8/N/1/N"},
        {"TQ212", 0, 0, "usb:ftd2xx/QELTRO TQ-212/0:19200/8/E/1/N"},
        {"TQ414", 0, 19, "usb:ftd2xx/QELTRO TQ-218/19:9600/8/N/1/N"},
        {"TQ251v2", 0, -4, "usb:ftd2xx/QELTRO TQ-102/0:9600/8/O/1/dtrrts"},
        {"TQ423", 0, 11, "usb:libusb/2047/0A46/QELTRO/QELTRO TQ-423//1/0/1/129/11"},
        {"TQ226", 0, 20, nullptr},
        {"TQ224", 0, 0, nullptr},
        {"TQ421A", 0, 0, nullptr},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.type);
        char buffer[260] = "";
        // Without a site there are no groups to compare with, so the result depends only on the
        // model, the interface number and the index.
        bool made = qvxs_site_device_path(nullptr, row.type, row.interface_number, buffer,
                                          sizeof buffer, row.first, false);
        EXPECT_EQ(row.path != nullptr, made);
        if (row.path != nullptr) {
            EXPECT_STREQ(row.path, buffer);
        }
    }
    // The free-only flag passes over an index that a group has.
    test_control().extra_type = "TQ217";
    ASSERT_EQ(0, rebuild("/device/1\nname a\ntype TQ217\npath usb:\n"));
    char buffer[260];
    // The device configured above took index 0. Searching from 0 for a free index therefore gives
    // 1, while the same call without the flag gives 0 although it is in use.
    ASSERT_TRUE(qvxs_site_device_path(qvxs_get_site(), "TQ217", 0, buffer, sizeof buffer, 0, true));
    EXPECT_STREQ("usb:ftd2xx/QELTRO TQ-218/1:9600/8/N/1/N", buffer);
    ASSERT_TRUE(qvxs_site_device_path(qvxs_get_site(), "TQ217", 0, buffer, sizeof buffer, 0, false));
    EXPECT_STREQ("usb:ftd2xx/QELTRO TQ-218/0:9600/8/N/1/N", buffer);
}

TEST_F(SiteTest, SiteThreadMovesADeviceOfTheWrongType) {
    // The site timings are shortened only while a site of this test runs; slow puts the defaults
    // back after each destroy.
    const auto fast = [](qvxs_test_controls_t &c) { c.site = {5, 5}; };
    const auto slow = [](qvxs_test_controls_t &c) { c.site = qvxs_test_controls_defaults().site; };
    controls_.Set(fast);
    test_control().extra_type = "TQ217";
    // Makes the device report the wrong-device state although its line opens, which is the state
    // the site thread reacts to.
    test_control().ok_state = QVXS_STATE_WRONG_DEVICE;
    ASSERT_EQ(0, rebuild("/device/1\nname a\ntype TQ217\npath usb:\n"));
    // It answers as another model at index 0, so it is tried at index 1.
    auto opened = [](const char *path) {
        // The server's threads add to open_paths while the test reads it, so each access to the
        // list holds this lock.
        std::lock_guard<std::mutex> guard(test_control().open_lock);
        for (const std::string &p : test_control().open_paths)
            if (p == path) return true;
        return false;
    };
    EXPECT_TRUE(eventually([&] { return opened("ftd2xx/QELTRO TQ-218/1:9600/8/N/1/N"); }));
    qvxs_site_destroy();
    controls_.Set(slow);
    // A device on a serial path is left where it is.
    {
        std::lock_guard<std::mutex> guard(test_control().open_lock);
        // Cleared while no site exists, so the list will hold opens of the second site only. The
        // block ends the lock before the rebuild, whose threads need it to record their opens.
        test_control().open_paths.clear();
    }
    controls_.Set(fast);
    ASSERT_EQ(0, rebuild("/device/1\nname a\ntype TQ217\npath test:A\n"));
    // Nothing visible happens when a device stays in place, so the test waits for more than 20
    // further polls to give the site thread time to act, and then looks at which paths were
    // opened.
    int polls = test_control().polls.load();
    EXPECT_TRUE(eventually([&] { return test_control().polls.load() > polls + 20; }));
    qvxs_site_destroy();
    controls_.Set(slow);
    std::lock_guard<std::mutex> guard(test_control().open_lock);
    for (const std::string &p : test_control().open_paths) EXPECT_EQ("A", p);  // the channel sees the path after its prefix
}

// Every model of the built-in table is claimed on a channel that is never
// opened: the check of a configuration touches no line.
TEST_F(SiteTest, CheckOffersEveryModelWithoutOpeningItsLine) {
    comm_register_driver(&comm_serial_driver);
    // The devices of the fixture's site belong to the test types, so the site goes before the type
    // table is exchanged.
    qvxs_site_destroy();
    qvxs_device_types_replace(nullptr);
    const char *const types[] = {"TQ205",  "TQ211",  "TQ212",   "TQ217",     "TQ226",     "TQ237",
                                 "KAPSEL_21", "KAPSEL_22", "KAPSEL_23", "TQ421A", "TQ423", "TQ224",
                                 "TQ231",  "TQ241",  "TQ246",   "TQ251",     "TQ251v2",   "TQ414"};
    std::string text;
    int n = 0;
    for (const char *type : types) {
        ++n;
        // Odd numbers get a bare "usb:" path and even ones a serial path to a line that does not
        // exist, so a check that needed the line could not succeed.
        text += "/device/" + std::to_string(n) + "\nname d" + std::to_string(n) + "\ntype " + type +
                "\npath " + (n % 2 ? "usb:" : "serial:/dev/nonexistent-line") + "\n";
    }
    cfg_tree_t tree;
    cfg_zero(&tree);
    ASSERT_EQ(0, cfg_init(&tree));
    ASSERT_EQ(0, cfg_parse(&tree, text.c_str()));
    // Cleared after the parse, so a mark found later can only come from qvxs_site_check. The check
    // must leave the tree as it was, even where a bare "usb:" path is still to be completed.
    tree.modified = 0;
    const char *failure = nullptr;
    // The comma expression is evaluated only when the expectation fails; it fetches the error text
    // first and then prints it.
    EXPECT_EQ(0, qvxs_site_check(&tree)) << (err_get(nullptr, nullptr, nullptr, &failure), failure);
    EXPECT_FALSE(cfg_is_modified(&tree));
    EXPECT_EQ(0, test_control().opens.load());
    cfg_free(&tree);
    // Puts the test types back in place of the built-in table.
    qvxs_device_types_replace(test_device_types);
}

// The gate lets users in together and a rebuilder in alone: a rebuilder
// never sees a user inside, nor a user a rebuilder. A thread inside enters
// again at once and may not rebuild.
TEST(SiteGate, RebuildersAndUsersNeverOverlap) {
    // Each side raises its own counter after entering and lowers it before leaving, then looks at
    // the other's. A nonzero value seen there means both were inside at once. Violations are
    // summed in overlaps and checked once after the threads have ended.
    std::atomic<int> users{0}, rebuilders{0}, overlaps{0}, entries{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            while (!done) {
                qvxs_site_use_begin();
                ++users;
                ++entries;
                if (rebuilders.load() != 0) ++overlaps;
                qvxs_site_use_begin();  // nested: no wait
                // Must be refused, since this thread is itself a user and would wait for its own
                // exit. A refusal takes nothing, so there is no matching qvxs_site_rebuild_end.
                if (qvxs_site_rebuild_begin()) ++overlaps;
                qvxs_site_use_end();
                // The inner exit above leaves the outer entry in force, so the thread still counts
                // as a user until here. Lowering the counter after the last exit would let a
                // rebuilder see a user that has already left.
                --users;
                qvxs_site_use_end();
            }
        });
    // Rounds go on until the users have come in often between them.
    for (int round = 0; round < 2000 || entries.load() < 20000; ++round) {
        ASSERT_TRUE(qvxs_site_rebuild_begin());
        ++rebuilders;
        if (users.load() != 0) ++overlaps;
        --rebuilders;
        qvxs_site_rebuild_end();
    }
    done = true;
    // The gate is open again after the last round, so each user can finish its pass, see done and
    // end. Only then are the counters final.
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(0, overlaps.load());
    // No rebuilder may remain counted as waiting after the last round.
    EXPECT_EQ(0u, qvxs_site_rebuilders_waiting());
}

}  // namespace
