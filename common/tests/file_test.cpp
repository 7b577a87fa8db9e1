/*
 * Checks the file and folder helpers of common/file.h against the real file system rather than
 * mocks. Most tests run on a fixture that makes an empty folder under /tmp before the test and
 * deletes it afterwards, so they can assert exact folder contents and modes. Test files are set up
 * and read back through C++ streams, which keeps the checks independent of the functions under
 * test. The helpers report 0 or an error code, and several tests prefill output arguments with
 * stale values to see whether a failing call resets them. Two free functions look at file modes
 * and entry counts, mainly for the atomic-write tests.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/err.h"
#include "common/file.h"

namespace {

class FileTest : public ::testing::Test {
protected:
    // Has no trailing slash; path() adds the separator. It is empty when a test starts, which the
    // entry counts further down rely on.
    std::string dir;
    void SetUp() override {
        // mkdtemp() overwrites the X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/qvx-file-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // Comes before rm because entries of a folder without write permission cannot be deleted
        // by an ordinary user, and rm would then return a non-zero status.
        chmod_all_writable();
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    void chmod_all_writable() {
        std::string cmd = "chmod -R u+w '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::string path(const std::string &name) const { return dir + "/" + name; }
    // Replaces an existing file. The stream is a temporary that closes at the end of the
    // statement, so the bytes are visible to the next call. The parent folder must exist, since a
    // failed open is not reported here.
    void write(const std::string &name, const std::string &content) {
        std::ofstream(path(name), std::ios::binary) << content;
    }
    // Gives an empty string for a missing file as well as for an empty one, so a check against ""
    // would not prove that the file exists.
    std::string read(const std::string &name) {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(FileTest, ListingGivesEveryNameThenNull) {
    write("a", "1");
    write("b.txt", "22");
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    dir_search_t search;
    ASSERT_EQ(dir_open(&search, dir.c_str()), 0);
    EXPECT_EQ(std::string(search.pattern), dir + "/*");
    std::set<std::string> names;
    const char *name;
    // A zero return with a null name marks the end, while a failure returns a code. The loop stops
    // on both, and rc afterwards tells them apart.
    int rc;
    while ((rc = dir_next(&search, &name)) == 0 && name != nullptr) names.insert(name);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(name, nullptr);
    // Compared as a set because a folder is listed in no fixed order. The entries "." and ".." are
    // part of the result.
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "a", "b.txt", "sub"}));
    EXPECT_EQ(dir_close(&search), 0);
    // A second close of the same search is harmless and also returns 0.
    EXPECT_EQ(dir_close(&search), 0);

    // Opening a missing folder succeeds; the error appears at the first dir_next(), which also
    // sets the name to null.
    ASSERT_EQ(dir_open(&search, path("missing").c_str()), 0);
    EXPECT_EQ(dir_next(&search, &name), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(name, nullptr);
    dir_close(&search);
}

TEST_F(FileTest, ExistsWithAndWithoutWriteFlag) {
    write("rw", "x");
    write("ro", "x");
    ASSERT_EQ(chmod(path("ro").c_str(), 0444), 0);
    // The flag narrows the question: the 0444 file exists with flags 0 but counts as absent when a
    // writable file is asked for. A folder counts as existing too.
    struct Case {
        std::string p;
        unsigned flags;
        bool exists;
    } cases[] = {
        {path("rw"), 0, true},  {path("rw"), FILE_EXISTS_WRITABLE, true},
        {path("ro"), 0, true},  {path("ro"), FILE_EXISTS_WRITABLE, false},
        {path("none"), 0, false}, {dir, 0, true},
    };
    for (const Case &c : cases) EXPECT_EQ(file_exists(c.p.c_str(), c.flags), c.exists) << c.p << " " << c.flags;
}

TEST_F(FileTest, CopyReplacesMoveDoesNot) {
    write("src", "new content");
    write("dst", "old");
    // Copying onto an existing file replaces its content, whereas the move below refuses an
    // existing target and must leave both files as they were.
    ASSERT_EQ(file_copy(path("src").c_str(), path("dst").c_str()), 0);
    EXPECT_EQ(read("dst"), "new content");
    // A failed copy leaves the destination as it was.
    EXPECT_EQ(file_copy(path("missing").c_str(), path("dst").c_str()), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(read("dst"), "new content");

    write("other", "other");
    EXPECT_EQ(file_move(path("other").c_str(), path("dst").c_str()), ERR_ALREADY_EXISTS);
    EXPECT_EQ(read("dst"), "new content");
    EXPECT_EQ(read("other"), "other");
    ASSERT_EQ(file_move(path("other").c_str(), path("moved").c_str()), 0);
    EXPECT_EQ(read("moved"), "other");
    EXPECT_FALSE(file_exists(path("other").c_str(), 0));

    EXPECT_EQ(file_delete(path("moved").c_str()), 0);
    EXPECT_EQ(file_delete(path("moved").c_str()), ERR_FILE_NOT_FOUND);
}

TEST_F(FileTest, MoveAcrossFileSystemsCopies) {
    // /dev/shm is a tmpfs on Linux; skip where it is the same file system.
    struct stat a, b;
    // Different device numbers mean different file systems. rename() cannot cross them, so the
    // move has to copy the data and then remove the source.
    if (stat("/dev/shm", &b) != 0 || stat(dir.c_str(), &a) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    write("src", "cross");
    std::string target = "/dev/shm/qvx-move-test-" + std::to_string(getpid());
    // The target lies outside the fixture folder, so TearDown does not remove it. A leftover from
    // an earlier process with the same number would make the move fail with ERR_ALREADY_EXISTS.
    unlink(target.c_str());
    ASSERT_EQ(file_move(path("src").c_str(), target.c_str()), 0);
    EXPECT_FALSE(file_exists(path("src").c_str(), 0));
    std::ifstream in(target);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "cross");
    unlink(target.c_str());
}

TEST_F(FileTest, Size) {
    write("f", std::string(12345, 'q'));
    uint64_t size = 0;
    ASSERT_EQ(file_size(path("f").c_str(), &size), 0);
    EXPECT_EQ(size, 12345u);
    EXPECT_EQ(file_size(path("none").c_str(), &size), ERR_FILE_NOT_FOUND);
}

// A name with an extension is returned inside the temporary folder without creating the file. A
// name without one becomes a unique name whose empty file already exists. Both land in the same
// folder, which must be a real directory with mode 0700 owned by the current user.
TEST(FileTempName, PrivateFolderAndUniqueNames) {
    char with_dot[FILE_PATH_MAX];
    ASSERT_EQ(file_temp_name(with_dot, sizeof with_dot, "report.csv"), 0);
    std::string p = with_dot;
    ASSERT_GT(p.size(), strlen("/report.csv"));
    // "/report.csv" has 11 characters, so cutting 11 from the end leaves the folder.
    EXPECT_EQ(p.substr(p.size() - 11), "/report.csv");
    EXPECT_FALSE(file_exists(with_dot, 0));
    std::string folder = p.substr(0, p.size() - 11);
    struct stat st;
    // lstat() does not follow links, so a symbolic link in place of the folder would fail the
    // directory check.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());

    char a[FILE_PATH_MAX], b[FILE_PATH_MAX];
    ASSERT_EQ(file_temp_name(a, sizeof a, "qx"), 0);
    ASSERT_EQ(file_temp_name(b, sizeof b, "qx"), 0);
    EXPECT_STRNE(a, b);
    for (const char *name : {a, b}) {
        std::string s = name;
        // The 3 covers "/qx": the given name stays at the front and the unique part follows it.
        EXPECT_EQ(s.substr(0, folder.size() + 3), folder + "/qx");
        // Starts at 1 so that the 0 expected below can only come from file_size() itself.
        uint64_t size = 1;
        EXPECT_EQ(file_size(name, &size), 0);
        EXPECT_EQ(size, 0u);
        unlink(name);
    }
    // A name that climbs out of the folder is refused, and a buffer too short for the path gives
    // an error of its own.
    EXPECT_EQ(file_temp_name(a, sizeof a, "../x"), ERR_INVALID_PARAMETER);
    EXPECT_EQ(file_temp_name(a, 8, "qx"), ERR_FILENAME_EXCED_RANGE);
}

TEST_F(FileTest, CreateFolderWithParents) {
    std::string deep = path("one/two/three");
    ASSERT_EQ(dir_create(deep.c_str()), 0);
    EXPECT_TRUE(file_exists(deep.c_str(), 0));
    EXPECT_EQ(dir_create(deep.c_str()), 0);  // already there
    EXPECT_EQ(dir_create(""), ERR_INVALID_PARAMETER);
    EXPECT_EQ(dir_create(nullptr), ERR_INVALID_PARAMETER);
    write("plain", "x");
    EXPECT_EQ(dir_create(path("plain/sub").c_str()), ERR_PATH_NOT_FOUND);  // not mapped
}

TEST_F(FileTest, CreateFolderWithoutSeparatorAndMissingParent) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string gone = path("gone");
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    // The process now stands in a folder that is about to be deleted. "child" has no separator,
    // hence no parent part to create, and making it fails because the current folder is gone.
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    int rc = dir_create("child");
    // Runs before rc is checked, so that a failed expectation cannot leave the later tests in a
    // deleted working folder.
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(rc, ERR_FILE_NOT_FOUND);
}

TEST_F(FileTest, MapReadAndWrite) {
    write("data", "hello map");
    file_map_t map;
    ASSERT_EQ(file_map_open(&map, path("data").c_str(), 0), 0);
    ASSERT_EQ(file_map_size(&map), 9u);
    EXPECT_EQ(std::string(static_cast<const char *>(file_map_data(&map)), 9), "hello map");
    // Nobody else may map it meanwhile.
    file_map_t second;
    // The exclusion holds within one process too, even when both sides only want to read. The
    // failed open leaves fd at -1.
    EXPECT_EQ(file_map_open(&second, path("data").c_str(), 0), ERR_SHARING_VIOLATION);
    EXPECT_EQ(second.fd, -1);
    EXPECT_EQ(file_map_close(&map), 0);
    EXPECT_EQ(map.data, nullptr);
    EXPECT_EQ(map.fd, -1);

    // With 1 as the last argument the memory is writable, and changes reach the file: five bytes
    // are overwritten and the other four stay, giving "HELLO map".
    ASSERT_EQ(file_map_open(&map, path("data").c_str(), 1), 0);
    memcpy(file_map_data(&map), "HELLO", 5);
    file_map_close(&map);
    EXPECT_EQ(read("data"), "HELLO map");

    write("empty", "");
    // mmap() rejects a length of zero, so an empty file needs its own path: the open succeeds,
    // with size 0 and a null data pointer.
    ASSERT_EQ(file_map_open(&map, path("empty").c_str(), 0), 0);
    EXPECT_EQ(file_map_size(&map), 0u);
    EXPECT_EQ(file_map_data(&map), nullptr);
    file_map_close(&map);

    EXPECT_EQ(file_map_open(&map, path("none").c_str(), 0), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(map.fd, -1);
}

// Looks at the link itself, not its target, so S_ISLNK works on the result. A missing path gives
// 0, which is neither link nor folder.
mode_t mode_of(const std::string &p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

// The iterator leaves out "." and ".." but does return other names that begin with a dot, so a
// forgotten temporary file is counted.
size_t entries_in(const std::string &folder) {
    size_t n = 0;
    for (const auto &e : std::filesystem::directory_iterator(folder)) n += e.path().filename() != "" ? 1 : 0;
    return n;
}

TEST_F(FileTest, AtomicWriteCreatesWithUsualOrPrivateModeAndKeepsAReplacedFilesMode) {
    // Fixes the mask so that the usual mode is predictable: 0666 without 022 is 0644. The mask
    // belongs to the whole process and is put back below.
    const mode_t mask = umask(022);
    EXPECT_EQ(file_write_atomic(path("new").c_str(), "abc", 3, 0), 0);
    EXPECT_EQ(read("new"), "abc");
    EXPECT_EQ(mode_of(path("new")) & 07777, 0644u);
    EXPECT_EQ(file_write_atomic(path("secret").c_str(), "pw", 2, FILE_ATOMIC_PRIVATE), 0);
    EXPECT_EQ(mode_of(path("secret")) & 07777, 0600u);
    umask(mask);

    write("old", "old content that is longer");
    ASSERT_EQ(chmod(path("old").c_str(), 0640), 0);
    // The private flag matters only when the file is created; replacing a file keeps its 0640
    // instead of tightening it to 0600.
    EXPECT_EQ(file_write_atomic(path("old").c_str(), "new", 3, FILE_ATOMIC_PRIVATE), 0);
    EXPECT_EQ(read("old"), "new");
    EXPECT_EQ(mode_of(path("old")) & 07777, 0640u);
    // No temporary file stays beside them.
    EXPECT_EQ(entries_in(dir), 3u);
}

TEST_F(FileTest, AtomicWriteGoesThroughSymbolicLinksToTheirTarget) {
    ASSERT_EQ(mkdir(path("real").c_str(), 0700), 0);
    write("real/data.csv", "old");
    // A relative link, a link to that link, and a dangling link.
    ASSERT_EQ(symlink("real/data.csv", path("link.csv").c_str()), 0);
    // This link is absolute while the one it leads to is relative. A relative target counts from
    // the folder of the link, not from the working folder, so each step must be resolved in its
    // own place.
    ASSERT_EQ(symlink(path("link.csv").c_str(), path("chain.csv").c_str()), 0);
    ASSERT_EQ(symlink("real/later.csv", path("dangling.csv").c_str()), 0);

    EXPECT_EQ(file_write_atomic(path("chain.csv").c_str(), "through", 7, 0), 0);
    EXPECT_TRUE(S_ISLNK(mode_of(path("chain.csv"))));
    EXPECT_TRUE(S_ISLNK(mode_of(path("link.csv"))));
    EXPECT_EQ(read("real/data.csv"), "through");

    EXPECT_EQ(file_write_atomic(path("dangling.csv").c_str(), "made", 4, 0), 0);
    EXPECT_TRUE(S_ISLNK(mode_of(path("dangling.csv"))));
    EXPECT_EQ(read("real/later.csv"), "made");
    // The temporary file was made beside the target, and is gone.
    EXPECT_EQ(entries_in(path("real")), 2u);

    ASSERT_EQ(symlink("loop-b", path("loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", path("loop-b").c_str()), 0);
    // Links that point at each other must end in an error, not in an endless walk, and must not be
    // replaced by a plain file.
    EXPECT_NE(file_write_atomic(path("loop-a").c_str(), "x", 1, 0), 0);
    EXPECT_TRUE(S_ISLNK(mode_of(path("loop-a"))));
}

TEST_F(FileTest, ReadAllGivesEveryByteOrAnError) {
    std::string big(200000, '\0');
    // The values repeat after 251 bytes, a length that does not divide the usual power-of-two
    // buffer sizes, so a lost or swapped block changes the result. Zero bytes occur as well, which
    // rules out string functions that stop at them.
    for (size_t i = 0; i < big.size(); i++) big[i] = static_cast<char>(i * 7 % 251);
    write("big", big);
    write("empty", "");
    std::string got = "stale";
    EXPECT_EQ(file_read_all(path("big").c_str(), &got), 0);
    EXPECT_TRUE(got == big);
    EXPECT_EQ(file_read_all(path("empty").c_str(), &got), 0);
    EXPECT_TRUE(got.empty());
    got = "stale";
    EXPECT_EQ(file_read_all(path("missing").c_str(), &got), ERR_FILE_NOT_FOUND);
    EXPECT_TRUE(got.empty());
    ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
    got = "stale";
    // On Linux a folder can be opened for reading, but reading from it fails, so this reaches the
    // error after the open.
    EXPECT_NE(file_read_all(path("folder").c_str(), &got), 0);
    EXPECT_TRUE(got.empty());
}

TEST_F(FileTest, ReadAllRefusesWhatIsLongerThanItsLimit) {
    const std::string bytes(200000, 'q');
    write("big", bytes);
    std::string got;
    // The limit is inclusive: 200000 bytes pass with a limit of 200000 and fail with 199999. A
    // limit of 0 is a real limit, not a sign for "unlimited".
    EXPECT_EQ(file_read_all(path("big").c_str(), &got, bytes.size()), 0);
    EXPECT_TRUE(got == bytes);
    for (size_t limit : {bytes.size() - 1, size_t{0}}) {
        got = "stale";
        EXPECT_EQ(file_read_all(path("big").c_str(), &got, limit), ERR_FILE_TOO_LARGE) << limit;
        EXPECT_TRUE(got.empty());
    }
    // A file without end stops at the limit.
    EXPECT_EQ(file_read_all("/dev/zero", &got, 1 << 20), ERR_FILE_TOO_LARGE);
    EXPECT_TRUE(got.empty());
}

TEST_F(FileTest, AtomicWriteThatFailsOrIsAbortedKeepsTheOldFile) {
    write("kept", "old");
    file_atomic_t f;
    ASSERT_EQ(file_atomic_begin(&f, path("kept").c_str(), 0), 0);
    ASSERT_EQ(file_write_all(f.fd, "half", 4), 0);
    file_atomic_abort(&f);
    // A second abort of the same write does nothing, so clean-up code may call it again.
    file_atomic_abort(&f);
    EXPECT_EQ(read("kept"), "old");
    EXPECT_EQ(entries_in(dir), 1u);

    // A file the user made read-only is not replaced behind their back.
    ASSERT_EQ(chmod(path("kept").c_str(), 0444), 0);
    // Root passes permission checks whatever the mode, so the refusal can be expected only from
    // other users.
    if (geteuid() != 0) {
        EXPECT_EQ(file_write_atomic(path("kept").c_str(), "new", 3, 0), ERR_ACCESS_DENIED);
        EXPECT_EQ(read("kept"), "old");
    }
    ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
    EXPECT_EQ(file_write_atomic(path("folder").c_str(), "new", 3, 0), ERR_ACCESS_DENIED);
    EXPECT_NE(file_write_atomic(path("missing/file").c_str(), "new", 3, 0), 0);

}

// The number of a process that has ended (and been waited for).
pid_t ended_process() {
    const pid_t pid = fork();
    // _exit() skips the exit handlers and stream buffers inherited from the test program, which
    // would otherwise run or be flushed twice.
    if (pid == 0) _exit(0);
    int status = 0;
    // Until it is waited for, an ended child keeps its process number, and kill(pid, 0) would
    // still succeed.
    waitpid(pid, &status, 0);
    return pid;
}

// What killed saves leave goes with the next save of their file, or with a
// sweep of the folder; nothing else does.
TEST_F(FileTest, SavesRemoveTemporaryFilesOfEndedProcessesOnly) {
    const std::string dead = std::to_string(ended_process());
    // Signal 0 sends nothing and just tests whether the process exists.
    ASSERT_NE(kill(std::stoi(dead), 0), 0) << "the process number was taken again at once";
    const std::string live = std::to_string(getpid());
    write("data.qdm", "old");
    write("victim", "kept");
    // A temporary name is a dot, the target's name, a process number, a counter and ".tmp". The
    // near misses differ in one detail: a leading zero or plus sign, a missing part, other letter
    // case, or a counter of 4294967296, one above the largest 32-bit value.
    struct {
        std::string name;
        bool by_save;    // removed by the next save of data.qdm
        bool by_sweep;   // removed by a sweep of the folder
    } cases[] = {
        {".data.qdm." + dead + ".0.tmp", true, true},
        {".data.qdm." + dead + ".4294967295.tmp", true, true},
        {".data.qdm." + live + ".0.tmp", false, false},
        {".data.qdm.1.0.tmp", false, false},  // init runs
        {".other.qdm." + dead + ".3.tmp", false, true},
        {".data.qdm.7." + dead + ".3.tmp", false, true},  // of a target "data.qdm.7"
        {".data.qdm." + dead + ".tmp", false, false},
        {"data.qdm." + dead + ".0.tmp", false, false},
        {".data.qdm." + dead + ".0.tmp.bak", false, false},
        {".data.qdm." + dead + ".0.TMP", false, false},
        {".data.qdm.0" + dead + ".0.tmp", false, false},
        {".data.qdm.+" + dead + ".0.tmp", false, false},
        {".data.qdm." + dead + ".x.tmp", false, false},
        {".data.qdm." + dead + ".4294967296.tmp", false, false},
        {".data.qdm.0.0.tmp", false, false},
        {".." + dead + ".0.tmp", false, false},
    };
    for (const auto &c : cases) write(c.name, "x");
    // A link and a folder of the naming are never taken for a file of ours.
    const std::string link = ".data.qdm." + dead + ".1.tmp";
    const std::string folder = ".data.qdm." + dead + ".2.tmp";
    ASSERT_EQ(symlink(path("victim").c_str(), path(link).c_str()), 0);
    ASSERT_EQ(mkdir(path(folder).c_str(), 0700), 0);
    // Uses lstat() so that a link counts as present by itself, whatever its target.
    auto kept = [&](const std::string &name) {
        struct stat st;
        return lstat(path(name).c_str(), &st) == 0;
    };

    ASSERT_EQ(file_write_atomic(path("data.qdm").c_str(), "new", 3, 0), 0);
    EXPECT_EQ(read("data.qdm"), "new");
    for (const auto &c : cases) EXPECT_EQ(kept(c.name), !c.by_save) << c.name;
    EXPECT_TRUE(S_ISLNK(mode_of(path(link))));
    EXPECT_TRUE(S_ISDIR(mode_of(path(folder))));

    file_atomic_sweep(dir.c_str());
    // Files already removed by the save are marked for the sweep too, so this column describes the
    // state after both steps.
    for (const auto &c : cases) EXPECT_EQ(kept(c.name), !c.by_sweep) << c.name;
    EXPECT_TRUE(S_ISLNK(mode_of(path(link))));
    EXPECT_TRUE(S_ISDIR(mode_of(path(folder))));
    EXPECT_EQ(read("victim"), "kept");
    EXPECT_EQ(read("data.qdm"), "new");
}

}  // namespace
