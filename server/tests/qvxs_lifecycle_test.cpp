// The library as the desktop program sees it: loaded by path, reached only
// through its six exports.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "common/conv.h"
#include "common/dll.h"
#include "common/err.h"
#include "common/qdb/qdb.h"
#include "server/qvx700s.h"
#include "server/tests/test_util.h"

namespace {

struct api_t {
    dll_t dll;
    qvxs_open_fn open;
    qvxs_close_fn close;
    qvxs_call_fn call;
    qvxs_free_fn free;
    qvxs_get_error_fn get_error;
    qvxs_version_fn version;
};

// One loaded library serves the whole suite, so its inner state outlives a single test. A
// successful open therefore needs its close before the next test begins.
api_t g_api;

// Returns nothing because the ASSERT macros can only leave a void function; the pointer type is
// deduced from out.
template <typename F>
void symbol(const char *name, F *out) {
    void *p = nullptr;
    ASSERT_EQ(0, dll_symbol(&g_api.dll, name, &p)) << name;
    *out = reinterpret_cast<F>(p);
}

std::string make_temp_dir() {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    char name[] = "/tmp/qvxs_test_XXXXXX";
    EXPECT_NE(nullptr, mkdtemp(name));
    return name;
}

// A path that opendir cannot open is taken for a plain file and unlinked. The entries "." and ".."
// must be skipped, or the recursion would climb out of the tree, and rmdir comes last because it
// needs an empty folder.
void remove_tree(const std::string &path) {
    DIR *dir = opendir(path.c_str());
    if (dir != nullptr) {
        while (dirent *e = readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            remove_tree(path + "/" + name);
        }
        closedir(dir);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

void write_file(const std::string &path, const std::string &text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// A file that does not exist reads as an empty string, so a caller can poll for a log before it is
// created.
std::string read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

ino_t inode(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The library is loaded once for the suite, while the three folders passed to open are new for
// each test, so no settings or data file carries over.
class LifecycleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dll_zero(&g_api.dll);
        ASSERT_EQ(0, dll_load(&g_api.dll, QVX_SERVER_LIBRARY));
        symbol("qvxs_open", &g_api.open);
        symbol("qvxs_close", &g_api.close);
        symbol("qvxs_call", &g_api.call);
        symbol("qvxs_free", &g_api.free);
        symbol("qvxs_get_error", &g_api.get_error);
        symbol("qvxs_version", &g_api.version);
    }
    static void TearDownTestSuite() { dll_free(&g_api.dll); }
    void SetUp() override {
        dir = make_temp_dir();
        config = dir + "/config";
        data = dir + "/data";
        base = dir + "/base";
        mkdir(config.c_str(), 0700);
        mkdir(data.c_str(), 0700);
        mkdir(base.c_str(), 0700);
    }
    void TearDown() override { remove_tree(dir); }
    int open() { return g_api.open(config.c_str(), data.c_str(), base.c_str()); }
    // The code starts at -1 so that a call that leaves it unset does not look like success, and a
    // null text becomes an empty string.
    int last_error(std::string *text = nullptr, int *inner = nullptr) {
        int code = -1;
        const char *t = nullptr;
        EXPECT_EQ(0, g_api.get_error(&code, inner, &t));
        if (text != nullptr) *text = t != nullptr ? t : "";
        return code;
    }
    std::string dir, config, data, base;
};

TEST_F(LifecycleTest, VersionAndPacking) {
    const qvxs_version_t *v = g_api.version();
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(2u, v->major);
    EXPECT_EQ(1u, v->minor);
    EXPECT_EQ(41u, v->build);
    EXPECT_EQ(0u, v->beta);
    EXPECT_EQ(2022u, v->year);
    EXPECT_EQ(12u, v->month);
    EXPECT_EQ(9u, v->day);
    // The build takes the low 12 bits, the minor number the next 10 and the major number the top
    // 10: 2 << 22 is 0x800000, 1 << 12 is 0x1000 and 41 is 0x29, together 0x801029. The largest
    // values, 1023, 1023 and 4095, fill all 32 bits.
    EXPECT_EQ(0x801029u, qvxs_version_pack(*v));
    qvxs_version_t back{};
    qvxs_version_unpack(0x801029, &back);
    EXPECT_EQ(2u, back.major);
    EXPECT_EQ(1u, back.minor);
    EXPECT_EQ(41u, back.build);
    // The widest fields survive the round trip.
    qvxs_version_unpack(qvxs_version_pack({1023, 1023, 4095, 0, 0, 0, 0}), &back);
    EXPECT_EQ(1023u, back.major);
    EXPECT_EQ(1023u, back.minor);
    EXPECT_EQ(4095u, back.build);
}

TEST_F(LifecycleTest, OnlyTheSixExportsAreVisible) {
    for (const char *name : {"qvxs_report_error", "qvxs_settings_lock", "qvxs_group_create",
                             "cfg_init", "comm_registry_init", "err_set", "log_open"}) {
        // Starts as a non-null value so that the check below proves the failed lookup cleared it.
        void *p = reinterpret_cast<void *>(1);
        EXPECT_EQ(127, dll_symbol(&g_api.dll, name, &p)) << name;
        EXPECT_EQ(nullptr, p) << name;
    }
}

TEST_F(LifecycleTest, MissingSettingsMeanDefaultsAndTheDataFileIsCreated) {
    int threads = thread_count();
    // The lambda runs only when the assertion fails, so the error text is not fetched after a good
    // open.
    ASSERT_EQ(0, open()) << [&] { std::string t; last_error(&t); return t; }();
    EXPECT_TRUE(exists(data + "/qvx.qdm"));
    EXPECT_FALSE(exists(data + "/device.dat"));
    EXPECT_EQ(0, g_api.close());
    qdb_t db;
    qdb_zero(&db);
    EXPECT_EQ(0, qdb_open(&db, (data + "/qvx.qdm").c_str(), QDB_OPEN_READ, nullptr));
    qdb_close(&db);
    EXPECT_EQ(threads, thread_count());
    // Nothing was modified, so nothing is written back.
    EXPECT_FALSE(exists(config + "/qvxs.cfg"));
    EXPECT_FALSE(exists(data + "/device.dat"));
    // The data file made the first time opens again.
    ASSERT_EQ(0, open());
    EXPECT_EQ(0, g_api.close());
}

// The current folder belongs to the whole process, so it is restored before the results are
// checked. The relative log path is still resolved against the base folder, not the current one.
TEST_F(LifecycleTest, EmptyConfigurationFolderMeansTheCurrentFolder) {
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    ASSERT_EQ(0, chdir(config.c_str()));
    write_file(config + "/qvxs.cfg", std::string("/log\npath x.log\n"));
    int rc = g_api.open("", data.c_str(), base.c_str());
    EXPECT_EQ(0, g_api.close());
    ASSERT_EQ(0, chdir(cwd));
    EXPECT_EQ(0, rc);
    EXPECT_TRUE(exists(base + "/x.log"));
}

TEST_F(LifecycleTest, UnreadableFilesAreRefused) {
    struct row_t {
        const char *what;
        std::string file;
        std::string text;
        int code;
        std::string message;
    };
    // The explicit length keeps all 8 bytes; built from the literal alone, the string would end at
    // the NUL after "a b".
    std::string broken("a b\0c d\n", 8);  // text after a NUL byte
    const row_t rows[] = {
        {"settings", config + "/qvxs.cfg", broken, 0x30000007,
         "cannot open config file: " + config + "/qvxs.cfg"},
        {"nvs", data + "/device.dat", broken, 0x30000008,
         "cannot open data file: " + data + "/device.dat"},
        {"data file", data + "/qvx.qdm", std::string(600, 'x'), 0x30000008,
         "cannot open data file: " + data + "/qvx.qdm"},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        write_file(row.file, row.text);
        int threads = thread_count();
        EXPECT_EQ(row.code, open());
        std::string text;
        int inner = 0;
        EXPECT_EQ(row.code, last_error(&text, &inner));
        // rfind with position 0 matches only at the start, so this is a prefix test that lets
        // further detail follow the message.
        EXPECT_EQ(0, text.rfind(row.message, 0)) << text;
        EXPECT_NE(0, inner);
        EXPECT_EQ(threads, thread_count());
        // The failed open left nothing behind and wrote nothing.
        EXPECT_EQ(row.text, read_file(row.file));
        unlink(row.file.c_str());
        // With the file gone the same folders open, so the file alone caused the refusal. This
        // open creates qvx.qdm, which is removed again to give the next row the same start.
        ASSERT_EQ(0, open());
        EXPECT_EQ(0, g_api.close());
        unlink((data + "/qvx.qdm").c_str());
    }
}

TEST_F(LifecycleTest, DataFolderFromTheSettings) {
    std::string moved = dir + "/moved";
    mkdir(moved.c_str(), 0700);
    // The data_dir key wins over the data folder passed to open.
    write_file(config + "/qvxs.cfg", "data_dir " + moved + "/\n");
    ASSERT_EQ(0, open());
    EXPECT_EQ(0, g_api.close());
    EXPECT_TRUE(exists(moved + "/qvx.qdm"));
    EXPECT_FALSE(exists(data + "/qvx.qdm"));
}

// Unlike an empty configuration folder, an empty data folder does not stand for the current one.
TEST_F(LifecycleTest, EmptyDataFolderIsRefused) {
    EXPECT_EQ(0x30000008, g_api.open(config.c_str(), "", base.c_str()));
    EXPECT_EQ(0x30000008, last_error());
}

TEST_F(LifecycleTest, LogTargets) {
    struct row_t {
        const char *what;
        std::string settings;
        std::string log_file;  // empty: no file expected
        bool has_start_line;
    };
    // A path ending in a slash names a folder and gets the file name qvxs.log; otherwise it is the
    // file itself. The start line is written at info level, so WARNING suppresses it, while the
    // unknown level "loud" leaves it in.
    const row_t rows[] = {
        {"folder under the base", "/log\npath logs/\n", base + "/logs/qvxs.log", true},
        {"file under the base", "/log\npath server.log\n", base + "/server.log", true},
        {"absolute path", "/log\npath " + dir + "/abs.log\n", dir + "/abs.log", true},
        {"level any case", "/log\npath w.log\nlevel WARNING\n", base + "/w.log", false},
        {"unknown level keeps info", "/log\npath u.log\nlevel loud\n", base + "/u.log", true},
        {"standard error is not a file", "/log\npath :stderr\n", "", false},
    };
    // A missing log folder makes the open fail, as LogThatCannotBeOpenedEndsTheOpen shows, so this
    // one is made beforehand.
    mkdir((base + "/logs").c_str(), 0700);
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.what);
        write_file(config + "/qvxs.cfg", row.settings);
        ASSERT_EQ(0, open());
        // The log is read after the close, so the stop line is already in it.
        EXPECT_EQ(0, g_api.close());
        if (row.log_file.empty()) {
            EXPECT_FALSE(exists(base + "/:stderr"));
            continue;
        }
        std::string log = read_file(row.log_file);
        EXPECT_EQ(row.has_start_line, log.find("qvxs: start: QVX server V2.1.41 P1.2") !=
                                          std::string::npos)
            << log;
        if (row.has_start_line) {
            EXPECT_NE(std::string::npos, log.find("qvx server stopped"));
        }
    }
}

// A device path with a Windows port name, from settings written for
// Windows: the device is in the bad-path state and the log says how ports
// are named here.
TEST_F(LifecycleTest, WindowsPortNameIsRefusedNamingTheLinuxForm) {
    write_file(config + "/qvxs.cfg",
               "/log\npath x.log\n/device/1\nname freezer\ntype TQ224\npath serial:COM3\n");
    ASSERT_EQ(0, open());
    const std::string line = "comm device path invalid <serial:COM3>: a Windows port name; name the Linux "
                             "device, as in serial:/dev/ttyS0 or serial:/dev/ttyUSB0";
    // The open succeeds despite the bad path, and the message may reach the log only after open
    // has returned, hence the wait.
    EXPECT_TRUE(eventually([&] { return read_file(base + "/x.log").find(line) != std::string::npos; }));
    bbuf_t answer;
    bbuf_zero(&answer);
    qvxs_request_t states{};
    states.command = 133;
    states.answer = &answer;
    states.rights = QVXS_RIGHTS_ALL;
    ASSERT_EQ(0, g_api.call(&states));
    ASSERT_LE(8u, answer.length);
    // The state is the little-endian word at offset 4, which is why at least 8 bytes are required
    // first. State 2 is also what open result 67 maps to.
    EXPECT_EQ(2u, conv_get_u32_le(answer.start + 4));
    // The library allocated the answer, so it goes back through the library's own free.
    EXPECT_EQ(0, g_api.free(&answer));
    EXPECT_EQ(0, g_api.close());
}

TEST_F(LifecycleTest, LogThatCannotBeOpenedEndsTheOpen) {
    write_file(config + "/qvxs.cfg", "/log\npath missing/folder/x.log\n");
    EXPECT_EQ(0x3000000a, open());
    std::string text;
    EXPECT_EQ(0x3000000a, last_error(&text));
    EXPECT_EQ(0, text.rfind("cannot open log file: " + base + "/missing/folder/x.log", 0)) << text;
}

TEST_F(LifecycleTest, CloseWritesNothingThatWasNotModified) {
    // A layout the writer would not produce: rewriting would change it.
    std::string settings = "/site\nname   plant\n\n/log\n";
    std::string nvs = "/x\nkey value\n";
    write_file(config + "/qvxs.cfg", settings);
    write_file(data + "/device.dat", nvs);
    // Equal contents alone would not reveal a file replaced by an identical copy; an unchanged
    // inode does rule out replacement by a new file.
    ino_t settings_inode = inode(config + "/qvxs.cfg");
    ino_t nvs_inode = inode(data + "/device.dat");
    ASSERT_EQ(0, open());
    EXPECT_EQ(0, g_api.close());
    EXPECT_EQ(settings, read_file(config + "/qvxs.cfg"));
    EXPECT_EQ(nvs, read_file(data + "/device.dat"));
    EXPECT_EQ(settings_inode, inode(config + "/qvxs.cfg"));
    EXPECT_EQ(nvs_inode, inode(data + "/device.dat"));
}

TEST_F(LifecycleTest, FreeAndErrorReadOut) {
    bbuf_t answer;
    bbuf_zero(&answer);
    ASSERT_EQ(0, bbuf_alloc(&answer, 16));
    // A buffer of this side is released the same way as one of the library.
    EXPECT_EQ(0, g_api.free(&answer));
    // The pointer is cleared by the release, so the buffer no longer refers to freed memory.
    EXPECT_EQ(nullptr, answer.start);
    EXPECT_EQ(0, g_api.free(nullptr));
    // Each output of get_error is optional, even all three at once.
    EXPECT_EQ(0, g_api.get_error(nullptr, nullptr, nullptr));
}

}  // namespace
