/*
 * Checks that one instance at a time holds the lock of a name and receives the file paths that
 * later ones hand over through a Unix socket, and that the folder chosen for such files is private
 * to the user. The tests Acquire a guard before it Listens; HandOver then connects to its socket
 * path, and the callback puts the path into Received, where the test waits for it. RuntimeFolder
 * is tried with folders that are open to others, already taken or owned by someone else. The tests
 * that act as another user run only as root.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "common/err.h"
#include "qvxcwin/app/SingleInstance.h"
#include "qvxcwin/testing/TempFolder.h"

namespace {

// The receiver's paths, waited for without sleeping.
class Received {
public:
    InstanceGuard::Receiver Receiver() {
        return [this](const std::string &path) {
            // The callback may run on another thread than the waiting test, so the list is touched
            // only under the mutex.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_paths.push_back(path);
            m_changed.notify_all();
        };
    }
    // Returns once count paths are there, or after 10 seconds with what has come, so a lost
    // hand-over shows as a short list and not as a hang. Paths that came before the call count
    // too, as the condition is tested before the first wait.
    std::vector<std::string> WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_paths.size() >= count; });
        return m_paths;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_paths;
};

}  // namespace

TEST(InstanceName, UserNameCharactersBecomeUnderscores) {
    // The space, ł and ó give the three underscores before the d, and ź the last one. Each is
    // replaced as one character, although the Polish letters take two bytes in UTF-8.
    EXPECT_EQ("QELTRO RORIZI biuro___d_", InstanceObjectName("biuro łódź"));
    EXPECT_EQ("QELTRO RORIZI Jan_Kowalski2", InstanceObjectName("Jan.Kowalski2"));
    EXPECT_EQ("QELTRO RORIZI", InstanceObjectName(""));
    // A four-byte character and a stray byte are one '_' each.
    EXPECT_EQ("QELTRO RORIZI a_b_", InstanceObjectName("a\xF0\x9F\x98\x80" "b\xFF"));
    // The whole name is cut, not the user's part alone: the prefix with its space takes 14
    // characters, which leaves 49 of the 100.
    EXPECT_EQ(63u, InstanceObjectName(std::string(100, 'x')).size());
}

TEST(InstanceGuard, OnlyOneHoldsTheLock) {
    TempFolder folder;
    InstanceGuard first(folder.path(), "QELTRO RORIZI t");
    InstanceGuard second(folder.path(), "QELTRO RORIZI t");
    ASSERT_EQ(0, first.Acquire());
    // Both guards live in one process, so the refusal has to hold between two objects. Record
    // locks of fcntl belong to the process and would let the second one through.
    EXPECT_EQ(ERR_ALREADY_EXISTS, second.Acquire());
    EXPECT_FALSE(second.Held());
    first.Release();
    EXPECT_EQ(0, second.Acquire());
    struct stat st;
    ASSERT_EQ(0, stat(second.lock_path().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST(InstanceGuard, HandOverCarriesLongPathsWhole) {
    TempFolder folder;
    InstanceGuard guard(folder.path(), "QELTRO RORIZI t");
    ASSERT_EQ(0, guard.Acquire());
    Received received;
    ASSERT_EQ(0, guard.Listen(received.Receiver()));
    struct stat st;
    ASSERT_EQ(0, stat(guard.socket_path().c_str(), &st));
    EXPECT_EQ(0u, st.st_mode & 077);

    // More than 300 bytes, with a space and two-byte letters, so a short buffer or a cut at a
    // space would show in the comparison.
    const std::string long_path = "/dane/" + std::string(300, 'a') + "/pomiar łódź.qdm";
    EXPECT_EQ(0, HandOver(guard.socket_path(), long_path));
    // An empty path is a message of its own and reaches the receiver as an empty string.
    EXPECT_EQ(0, HandOver(guard.socket_path(), ""));
    std::vector<std::string> paths = received.WaitFor(2);
    ASSERT_EQ(2u, paths.size());
    EXPECT_EQ(long_path, paths[0]);
    EXPECT_EQ("", paths[1]);
}

TEST(InstanceGuard, NothingListeningIsNotFound) {
    TempFolder folder;
    InstanceGuard guard(folder.path(), "QELTRO RORIZI t");
    EXPECT_EQ(ERR_FILE_NOT_FOUND, HandOver(guard.socket_path(), "a.qdm"));
    // A socket left by an instance that died.
    {
        // The inner scope ends this guard before the other one acquires the same lock below.
        InstanceGuard dead(folder.path(), "QELTRO RORIZI t");
        ASSERT_EQ(0, dead.Acquire());
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        snprintf(address.sun_path, sizeof address.sun_path, "%s", dead.socket_path().c_str());
        // bind creates the socket's file and close does not remove it, so the name stays with
        // nobody behind it. HandOver has to report that just like a missing file.
        ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address));
        close(fd);
    }
    EXPECT_EQ(ERR_FILE_NOT_FOUND, HandOver(guard.socket_path(), "a.qdm"));
    // The next instance takes the place over.
    ASSERT_EQ(0, guard.Acquire());
    Received received;
    // bind fails on a name that exists, so Listen can succeed only when the leftover file is out
    // of the way.
    ASSERT_EQ(0, guard.Listen(received.Receiver()));
    EXPECT_EQ(0, HandOver(guard.socket_path(), "b.qdm"));
    EXPECT_EQ(std::vector<std::string>{"b.qdm"}, received.WaitFor(1));
}

TEST(InstanceGuard, TooLongAHandOverIsRefused) {
    TempFolder folder;
    InstanceGuard guard(folder.path(), "QELTRO RORIZI t");
    ASSERT_EQ(0, guard.Acquire());
    Received received;
    ASSERT_EQ(0, guard.Listen(received.Receiver()));
    // One byte over the limit is refused at the sender, and exactly the limit passes whole. As the
    // first path received has the full size, nothing of the refused one came before it.
    EXPECT_EQ(ERR_FILENAME_EXCED_RANGE, HandOver(guard.socket_path(), std::string(k_hand_over_max + 1, 'a')));
    EXPECT_EQ(0, HandOver(guard.socket_path(), std::string(k_hand_over_max, 'a')));
    EXPECT_EQ(k_hand_over_max, received.WaitFor(1).at(0).size());
}

TEST(InstanceGuard, AnotherUsersHandOverIsIgnored) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempFolder folder;
    // Reachable by the other user, so that only the peer check stands.
    chmod(folder.path().c_str(), 0777);
    InstanceGuard guard(folder.path(), "QELTRO RORIZI t");
    ASSERT_EQ(0, guard.Acquire());
    Received received;
    ASSERT_EQ(0, guard.Listen(received.Receiver()));
    // Connecting to a Unix socket needs write permission on its file, so that is opened to the
    // other user as well.
    chmod(guard.socket_path().c_str(), 0777);
    pid_t child = fork();
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. Status 3
        // keeps a failed switch apart from a refused hand-over, which is 1.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        // _exit skips the destructors and exit handlers copied from the parent, which still uses
        // the folder and the guard.
        _exit(HandOver(guard.socket_path(), "intruder.qdm") == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(1, WEXITSTATUS(status));
    // The instance still serves its own user, and only that user's path came.
    EXPECT_EQ(0, HandOver(guard.socket_path(), "own.qdm"));
    // The child had finished before this path was sent, so its own path, had it been accepted,
    // would stand in the list too.
    EXPECT_EQ(std::vector<std::string>{"own.qdm"}, received.WaitFor(1));
}

// Sets an environment variable for the test's time.
class ScopedEnv {
public:
    // The old value is copied before setenv, which may invalidate the pointer from getenv. m_had
    // keeps a variable that was unset apart from one that was empty, so the destructor can restore
    // either state.
    ScopedEnv(const char *name, const std::string &value) : m_name(name) {
        const char *old = getenv(name);
        if (old != nullptr) m_old = old;
        m_had = old != nullptr;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char *m_name;
    std::string m_old;
    bool m_had = false;
};

TEST(RuntimeFolder, PrivateFolderOfTheUser) {
    TempFolder folder, temp, own;
    ScopedEnv xdg("XDG_RUNTIME_DIR", folder.path());
    ScopedEnv tmpdir("TMPDIR", temp.path());
    // With mode 0700 the folder named by XDG_RUNTIME_DIR is accepted; the same folder at 0755 is
    // passed over further down.
    chmod(folder.path().c_str(), 0700);
    std::string runtime;
    ASSERT_EQ(0, RuntimeFolder(runtime, own.path()));
    EXPECT_EQ(folder.path(), runtime);
    // A folder others may enter is not used: ours in the temporary folder
    // is made instead.
    chmod(folder.path().c_str(), 0755);
    ASSERT_EQ(0, RuntimeFolder(runtime, own.path()));
    EXPECT_EQ(temp / ("qvx-logger-" + std::to_string(geteuid())), runtime);
    struct stat st;
    ASSERT_EQ(0, lstat(runtime.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
    EXPECT_EQ(geteuid(), st.st_uid);
}

// Anyone may take the temporary folder's name first. Such a folder is
// passed over untouched, and one of our own configuration folder used.
TEST(RuntimeFolder, ATakenTemporaryFolderIsPassedOver) {
    TempFolder runtime_dir, temp, own, elsewhere;
    // Rules out the first choice, so that each case gets as far as the temporary folder.
    chmod(runtime_dir.path().c_str(), 0755);
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime_dir.path());
    ScopedEnv tmpdir("TMPDIR", temp.path());
    const std::string taken = temp / ("qvx-logger-" + std::to_string(geteuid()));
    struct Case {
        const char *what;
        std::function<void()> make;
        bool root_only;
    };
    const Case cases[] = {
        {"open to others",
         [&] {
             EXPECT_EQ(0, mkdir(taken.c_str(), 0700));
             // The mode given to mkdir is reduced by the umask, so chmod sets the open mode
             // exactly.
             EXPECT_EQ(0, chmod(taken.c_str(), 0777));
         },
         false},
        {"a link to a folder of ours", [&] { EXPECT_EQ(0, symlink(elsewhere.path().c_str(), taken.c_str())); }, false},
        {"a file", [&] { temp.Write(taken.substr(temp.path().size() + 1), "x"); }, false},
        {"another user's",
         [&] {
             EXPECT_EQ(0, mkdir(taken.c_str(), 0700));
             EXPECT_EQ(0, chown(taken.c_str(), 65534, 65534));
         },
         true},
    };
    for (const Case &c : cases) {
        // Giving a folder to another user needs root, so that case is left out for others.
        if (c.root_only && geteuid() != 0) continue;
        SCOPED_TRACE(c.what);
        c.make();
        struct stat before;
        // lstat looks at the link itself and not at its target. Comparing the mode, which includes
        // the file type, and the owner shows a folder that was repaired or replaced instead of
        // passed over.
        ASSERT_EQ(0, lstat(taken.c_str(), &before));
        std::string runtime;
        ASSERT_EQ(0, RuntimeFolder(runtime, own.path()));
        // The folder is made in the first case and stays, so the later cases also show that an
        // existing one is used again.
        EXPECT_EQ(own / "run", runtime);
        struct stat st;
        ASSERT_EQ(0, lstat(runtime.c_str(), &st));
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(0700u, st.st_mode & 0777);
        struct stat after;
        ASSERT_EQ(0, lstat(taken.c_str(), &after));
        EXPECT_EQ(before.st_mode, after.st_mode);
        EXPECT_EQ(before.st_uid, after.st_uid);
        // One of the two calls fits what the case planted: rmdir removes a folder, unlink a link
        // or a file. The other fails without effect, and the name is free for the next case.
        rmdir(taken.c_str());
        unlink(taken.c_str());
    }
    // With our own folder unusable too, no folder: the caller says so.
    ASSERT_EQ(0, rmdir((own / "run").c_str()));
    // A plain file at this name blocks the last choice, while the link planted next blocks the one
    // before it.
    own.Write("run", "x");
    ASSERT_EQ(0, symlink(elsewhere.path().c_str(), taken.c_str()));
    std::string runtime;
    EXPECT_NE(0, RuntimeFolder(runtime, own.path()));
}

// A link at the lock's name is removed, never followed: the file it names
// stays as it was, and the lock works as ever.
TEST(InstanceGuard, ALinkAtTheLockNameIsNeverFollowed) {
    TempFolder folder, elsewhere;
    elsewhere.Write("victim", "keep");
    // A known mode, so that a chmod to the lock's 0600 made through the link would show at the
    // end.
    chmod((elsewhere / "victim").c_str(), 0644);
    InstanceGuard first(folder.path(), "QELTRO RORIZI t");
    for (const char *kind : {"link", "dangling link", "fifo"}) {
        SCOPED_TRACE(kind);
        // The lock file of the round before may still be there, and symlink and mkfifo fail on a
        // name that exists.
        unlink(first.lock_path().c_str());
        const std::string k = kind;
        // Opening through the dangling link with creation would make the file it names, which is
        // why that name is looked for at the end.
        const int made = k == "link"            ? symlink((elsewhere / "victim").c_str(), first.lock_path().c_str())
                         : k == "dangling link" ? symlink((elsewhere / "made").c_str(), first.lock_path().c_str())
                                                : mkfifo(first.lock_path().c_str(), 0600);
        ASSERT_EQ(0, made);
        ASSERT_EQ(0, first.Acquire());
        struct stat st;
        ASSERT_EQ(0, lstat(first.lock_path().c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // A second guard opens the name afresh, so its refusal shows that the lock is on the file
        // now standing there.
        InstanceGuard second(folder.path(), "QELTRO RORIZI t");
        EXPECT_EQ(ERR_ALREADY_EXISTS, second.Acquire());
        first.Release();
    }
    EXPECT_EQ("keep", elsewhere.Read("victim"));
    struct stat st;
    ASSERT_EQ(0, stat((elsewhere / "victim").c_str(), &st));
    EXPECT_EQ(0644u, st.st_mode & 0777);
    EXPECT_NE(0, access((elsewhere / "made").c_str(), F_OK));
}

// A folder whose path leaves no room in a socket's address still serves
// hand-overs.
TEST(InstanceGuard, AFolderTooLongForASocketAddressStillServes) {
    TempFolder folder;
    std::string deep = folder.path();
    // Each round adds 21 bytes, and mkdir makes one level at a time, so the folder grows step by
    // step past what sun_path can hold.
    while (deep.size() < 150) {
        deep += "/" + std::string(20, 'd');
        ASSERT_EQ(0, mkdir(deep.c_str(), 0700));
    }
    InstanceGuard guard(deep, "QELTRO RORIZI t");
    // Strictly less, which leaves room for the closing null.
    EXPECT_LT(guard.socket_path().size(), sizeof(sockaddr_un::sun_path));
    ASSERT_EQ(0, guard.Acquire());
    Received received;
    ASSERT_EQ(0, guard.Listen(received.Receiver()));
    InstanceGuard second(deep, "QELTRO RORIZI t");
    EXPECT_EQ(ERR_ALREADY_EXISTS, second.Acquire());
    // The second guard holds no lock, yet the short path it gives has to lead to the first one's
    // socket.
    EXPECT_EQ(0, HandOver(second.socket_path(), "a.qdm"));
    EXPECT_EQ(std::vector<std::string>{"a.qdm"}, received.WaitFor(1));
    // The socket lies in the folder itself.
    struct stat st;
    // lstat takes the full path, as the limit applies to socket addresses and not to file names.
    ASSERT_EQ(0, lstat((deep + "/QELTRO RORIZI t.sock").c_str(), &st));
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    guard.Release();
    EXPECT_NE(0, access((deep + "/QELTRO RORIZI t.sock").c_str(), F_OK));
}

// A folder another user owns is never taken for the lock and the socket,
// however private it is: not through XDG_RUNTIME_DIR, not as the
// /tmp/qvx-logger-<uid> fallback made in advance, not through a link put
// there. Each case runs as a user of its own (an otherwise unused uid).
TEST(RuntimeFolder, AnotherUsersFolderIsNeverUsed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // Between 60000 and 64999 by process id, so that runs at the same time seldom share a fallback
    // name in /tmp.
    const uid_t uid = static_cast<uid_t>(60000 + getpid() % 5000);
    const std::string fallback = "/tmp/qvx-logger-" + std::to_string(uid);
    TempFolder others;  // root's own private folder
    chmod(others.path().c_str(), 0700);
    TempFolder owned;  // the user's own private folder, reached by a link
    const std::string own = owned / "own";
    ASSERT_EQ(0, mkdir(own.c_str(), 0700));
    // The target is private and belongs to the user, so it would pass as a folder if the link were
    // followed. The outer folder is opened to 0755 below for the user to reach it.
    ASSERT_EQ(0, chown(own.c_str(), uid, uid));
    chmod(owned.path().c_str(), 0755);
    enum Planted { kNothing, kRootsFolder, kLinkToOwn };
    const struct {
        const char *what;
        bool xdg;  // XDG_RUNTIME_DIR names root's folder
        Planted planted;
        bool usable;  // the fallback is made and used
    } cases[] = {
        {"XDG_RUNTIME_DIR of another user", true, kNothing, true},
        {"a fallback folder made by another user", false, kRootsFolder, false},
        {"both", true, kRootsFolder, false},
        {"a link in place of the fallback", false, kLinkToOwn, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left. remove_all removes a link itself and leaves its target
        // alone.
        std::filesystem::remove_all(fallback);
        if (c.planted == kRootsFolder) {
            // Made by root with the right mode, so the owner alone is what rules it out.
            ASSERT_EQ(0, mkdir(fallback.c_str(), 0700));
        } else if (c.planted == kLinkToOwn) {
            ASSERT_EQ(0, symlink(own.c_str(), fallback.c_str()));
        }
        // The change of user and of the environment stays in the child. Its exit status, 10 to 14,
        // tells which step went wrong.
        pid_t child = fork();
        if (child == 0) {
            if (setgid(uid) != 0 || setuid(uid) != 0) _exit(10);
            if (c.xdg)
                setenv("XDG_RUNTIME_DIR", others.path().c_str(), 1);
            else
                unsetenv("XDG_RUNTIME_DIR");
            std::string folder;
            // A last resort the user cannot make: only the folders above count.
            const int rc = RuntimeFolder(folder, others / "unreachable");
            if (folder == others.path() || folder == own) _exit(11);
            // A refusal must both return an error and leave the folder's name empty.
            if (!c.usable) _exit(rc != 0 && folder.empty() ? 0 : 12);
            struct stat st;
            if (rc != 0 || folder != fallback || lstat(folder.c_str(), &st) != 0) _exit(13);
            _exit(S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 0777) == 0700 ? 0 : 14);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));
    }
    std::filesystem::remove_all(fallback);
}

