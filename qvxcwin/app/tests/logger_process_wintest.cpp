// The program as a user starts it: a process with a fresh home folder, on
// the test's display.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "common/qdb/qdb.h"
#include "qvxcwin/logdata/qdm.h"
#include "qvxcwin/app/SingleInstance.h"
#include "qvxcwin/testing/ChildProcess.h"
#include "qvxcwin/testing/TempFolder.h"
#include "qvxcwin/testing/X11Windows.h"

namespace {

const char *const k_title = "QELTRO RORIZI 2022, wersja 2.1.41";
// Start-up under the sanitizers, with the server library, takes seconds.
constexpr int k_start_ms = 90000;

class LoggerProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(windows.ok());
        mkdir((folder / "home").c_str(), 0700);
        mkdir((folder / "run").c_str(), 0700);
    }
    // The language chosen at an earlier start, so that the program starts
    // without asking.
    void ChooseLanguage(int language = 0) {
        for (const char *part : {"home/.config", "home/.config/QELTRO", "home/.config/QELTRO/logger"})
            mkdir((folder / part).c_str(), 0700);
        folder.Write("home/.config/QELTRO/logger/logger.conf",
                     "[language]\nlanguage=" + std::to_string(language) + "\n");
    }
    // logger started, its language chosen before, on a data file of its
    // own, until its main window is up.
    void StartWithDataFile(ChildProcess &logger, std::string *file) {
        ChooseLanguage();
        ASSERT_NO_FATAL_FAILURE(WriteDataFile(file));
        ASSERT_TRUE(logger.Start(QVX_LOGGER, {*file}, Environment()));
        ASSERT_TRUE(windows.WaitForTitle(k_title, logger.pid(), k_start_ms));
    }
    // A data file of one text, "pomiar.qdm" in the test's folder.
    void WriteDataFile(std::string *file) {
        *file = folder / "pomiar.qdm";
        qdb_t db;
        qdb_zero(&db);
        ASSERT_EQ(0, qdb_open(&db, file->c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, nullptr));
        ASSERT_EQ(0, qdm_text_write(&db, "name", "pomiar"));
        qdb_close(&db);
    }
    std::map<std::string, std::string> Environment() {
        return {{"HOME", folder / "home"},
                {"XDG_RUNTIME_DIR", folder / "run"},
                {"XDG_CONFIG_HOME", ""},
                {"NO_AT_BRIDGE", "1"}};
    }
    std::string ConfigFolder() { return folder / "home/.config/QELTRO/logger"; }
    bool Exists(const std::string &path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    // With the server connected and no device configured, the program
    // opens the device configuration at start; closing it cancels it.
    void CloseDeviceConfiguration(const ChildProcess &process, const char *title = "Konfiguracja urządzeń") {
        ASSERT_TRUE(windows.WaitForTitle(title, process.pid(), k_start_ms));
        EXPECT_EQ(1, windows.Close(title, process.pid()));
    }
    int Count(const std::string &title, const ChildProcess &process) {
        int n = 0;
        for (const std::string &t : windows.Titles(process.pid())) n += t == title;
        return n;
    }

    TempFolder folder;
    X11Windows windows;
};

}  // namespace

TEST_F(LoggerProcess, FirstStartAsksForTheLanguageUntilOneIsChosen) {
    ChildProcess logger;
    ASSERT_TRUE(logger.Start(QVX_LOGGER, {}, Environment()));
    ASSERT_TRUE(windows.WaitForTitle("RORIZI", logger.pid(), k_start_ms));
    EXPECT_EQ(0, Count(k_title, logger));
    // Closed without a choice: the program starts, and asks again next time.
    EXPECT_EQ(1, windows.Close("RORIZI", logger.pid()));
    ASSERT_TRUE(windows.WaitForTitle(k_title, logger.pid(), k_start_ms));
    CloseDeviceConfiguration(logger);
    EXPECT_EQ(1, windows.Close(k_title, logger.pid()));
    EXPECT_EQ(0, logger.Wait(30000));
    const std::string profile = folder.Read("home/.config/QELTRO/logger/logger.conf");
    EXPECT_NE(std::string::npos, profile.find("[language]\nlanguage=-1")) << profile;
    // The main window's placement was kept.
    EXPECT_NE(std::string::npos, profile.find("[Frame]\nStatus=1\n")) << profile;
}

TEST_F(LoggerProcess, FreshHomeShowsTheMainWindowAndSavesOptionsOnClose) {
    ChooseLanguage();
    ChildProcess logger;
    ASSERT_TRUE(logger.Start(QVX_LOGGER, {}, Environment()));
    ASSERT_TRUE(windows.WaitForTitle(k_title, logger.pid(), k_start_ms));
    EXPECT_FALSE(Exists(ConfigFolder() + "/qvxc.cfg"));
    CloseDeviceConfiguration(logger);
    EXPECT_EQ(1, windows.Close(k_title, logger.pid()));
    EXPECT_EQ(0, logger.Wait(30000));
    // The in-process server ran on the user's folder.
    EXPECT_TRUE(Exists(ConfigFolder() + "/qvx.qdm"));
    std::ifstream f(ConfigFolder() + "/qvxc.cfg");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("line_width 2")) << text;
}

TEST_F(LoggerProcess, EnglishChosenEarlierShowsTheEnglishTextsShippedBesideTheProgram) {
    ChooseLanguage(1);
    ChildProcess logger;
    ASSERT_TRUE(logger.Start(QVX_LOGGER, {}, Environment()));
    const char *const title = "QELTRO RORIZI 2022, version 2.1.41";
    ASSERT_TRUE(windows.WaitForTitle(title, logger.pid(), k_start_ms));
    EXPECT_EQ(0, Count(k_title, logger));
    CloseDeviceConfiguration(logger, "Device configuration");
    EXPECT_EQ(1, windows.Close(title, logger.pid()));
    EXPECT_EQ(0, logger.Wait(30000));
}

// A data file named at start is opened, joins "Ostatnio używane" and is
// saved in the profile for the next start.
TEST_F(LoggerProcess, AFileOpenedAtStartIsRememberedAmongTheRecentOnes) {
    std::string file;
    ChildProcess logger;
    ASSERT_NO_FATAL_FAILURE(StartWithDataFile(logger, &file));
    EXPECT_EQ(1, windows.Close(k_title, logger.pid()));
    EXPECT_EQ(0, logger.Wait(30000));
    const std::string profile = folder.Read("home/.config/QELTRO/logger/logger.conf");
    // The profile writes the group's spaces escaped.
    const auto group = profile.find("[Recent\\ File\\ List]\n");
    ASSERT_NE(std::string::npos, group) << profile;
    EXPECT_NE(std::string::npos, profile.find("file1=" + file + "\n", group)) << profile;
}

// The data comes first; the in-process server and the sites follow as soon
// as it is on screen, and the options are saved on close as after any start.
TEST_F(LoggerProcess, AFileOpenedAtStartIsFollowedByTheServer) {
    std::string file;
    ChildProcess logger;
    ASSERT_NO_FATAL_FAILURE(StartWithDataFile(logger, &file));
    // The in-process server makes its data file in the user's folder.
    bool served = false;
    for (int waited = 0; !served && waited < k_start_ms; waited += 20) {
        served = Exists(ConfigFolder() + "/qvx.qdm");
        if (!served) usleep(20000);
    }
    EXPECT_TRUE(served);
    EXPECT_EQ(1, windows.Close(k_title, logger.pid()));
    EXPECT_EQ(0, logger.Wait(30000));
    std::ifstream f(ConfigFolder() + "/qvxc.cfg");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("line_width 2")) << text;
}

TEST_F(LoggerProcess, SecondStartHandsItsFileOverAndEnds) {
    ChooseLanguage();
    ChildProcess first;
    ASSERT_TRUE(first.Start(QVX_LOGGER, {}, Environment()));
    ASSERT_TRUE(windows.WaitForTitle(k_title, first.pid(), k_start_ms));
    ASSERT_EQ(0, Count("RORIZI", first));

    // An enciphered data file, so that its opening shows itself.
    const std::string file = folder / "pomiar.QDM";
    qdb_params_t params;
    qdb_params_default(&params);
    params.cipher_kind = 2;
    params.password = "tajne";
    qdb_t db;
    qdb_zero(&db);
    ASSERT_EQ(0, qdb_open(&db, file.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, &params));
    qdb_close(&db);

    ChildProcess second;
    ASSERT_TRUE(second.Start(QVX_LOGGER, {file}, Environment()));
    EXPECT_EQ(0, second.Wait(k_start_ms));
    // The first one took the file and asks for its password; without it the
    // file cannot be read, which a message box says.
    ASSERT_TRUE(windows.WaitForTitle("Podaj has\xc5\x82o", first.pid(), 30000));
    EXPECT_EQ(1, windows.Close("Podaj has\xc5\x82o", first.pid()));
    EXPECT_TRUE(windows.WaitForTitle("RORIZI", first.pid(), 30000));
    EXPECT_EQ(1, Count(k_title, first));
    EXPECT_TRUE(first.Running());
}

TEST_F(LoggerProcess, TwoStartsAtOnceLeaveOneProgram) {
    ChooseLanguage();
    ChildProcess a, b;
    ASSERT_TRUE(a.Start(QVX_LOGGER, {}, Environment()));
    ASSERT_TRUE(b.Start(QVX_LOGGER, {}, Environment()));
    // One hands over to the other and ends well; the other runs on.
    int ended = -1;
    for (int i = 0; i < 600 && ended < 0; i++) {
        if (a.Wait(100) >= 0) ended = 0;
        else if (b.Wait(100) >= 0) ended = 1;
    }
    ASSERT_GE(ended, 0);
    EXPECT_EQ(0, ended == 0 ? a.Wait(0) : b.Wait(0));
    ChildProcess &running = ended == 0 ? b : a;
    EXPECT_TRUE(running.Running());
    ASSERT_TRUE(windows.WaitForTitle(k_title, running.pid(), k_start_ms));
    EXPECT_EQ(1, Count(k_title, running));
    EXPECT_EQ(0, Count("RORIZI", running));
}

TEST_F(LoggerProcess, AnInstanceThatCannotBeReachedGivesMessage412) {
    // Holds the lock of this user's instance but serves no hand-over.
    InstanceGuard holder(folder / "run", InstanceObjectName(CurrentUserName()));
    ASSERT_EQ(0, holder.Acquire());
    ChooseLanguage();
    ChildProcess logger;
    ASSERT_TRUE(logger.Start(QVX_LOGGER, {}, Environment()));
    EXPECT_TRUE(windows.WaitForTitle("RORIZI", logger.pid(), k_start_ms));
    EXPECT_EQ(0, Count(k_title, logger));
    EXPECT_TRUE(logger.Running());
}

// A damaged options file does not stop the program: a message names it,
// it is kept aside, and the program starts with the defaults and writes a
// new file when it ends.
TEST_F(LoggerProcess, ADamagedOptionsFileIsKeptAsideAndTheProgramStarts) {
    ChooseLanguage();
    const std::string damaged = "/options/graph\nline_width " + std::string(1100, '7') + "\n";
    folder.Write("home/.config/QELTRO/logger/qvxc.cfg", damaged);
    ChildProcess logger;
    ASSERT_TRUE(logger.Start(QVX_LOGGER, {}, Environment()));
    ASSERT_TRUE(windows.WaitForTitle(k_title, logger.pid(), k_start_ms));
    ASSERT_TRUE(windows.WaitForTitle("RORIZI", logger.pid(), k_start_ms));
    EXPECT_EQ(1, windows.Close("RORIZI", logger.pid()));
    CloseDeviceConfiguration(logger);
    EXPECT_EQ(1, windows.Close(k_title, logger.pid()));
    EXPECT_EQ(0, logger.Wait(30000));
    EXPECT_EQ(damaged, folder.Read("home/.config/QELTRO/logger/qvxc.cfg.damaged"));
    EXPECT_NE(std::string::npos, folder.Read("home/.config/QELTRO/logger/qvxc.cfg").find("line_width 2"));
}

// A FIFO named like a data file, given on the command line, is refused with
// a message at once; the window goes on answering and closes.
TEST_F(LoggerProcess, AFifoNamedLikeADataFileIsRefusedWithoutWaiting) {
    ChooseLanguage();
    const std::string fifo = folder / "x.qdm";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    ChildProcess logger;
    ASSERT_TRUE(logger.Start(QVX_LOGGER, {fifo}, Environment()));
    ASSERT_TRUE(windows.WaitForTitle(k_title, logger.pid(), k_start_ms));
    ASSERT_TRUE(windows.WaitForTitle("RORIZI", logger.pid(), 30000));
    EXPECT_EQ(1, windows.Close("RORIZI", logger.pid()));
    EXPECT_EQ(1, windows.Close(k_title, logger.pid()));
    EXPECT_EQ(0, logger.Wait(30000));
}

// With the runtime folder open to others and the temporary folder's name
// taken, the program still guards itself, in a folder of its own: the
// second start hands over and ends.
TEST_F(LoggerProcess, ATakenRuntimeFolderStillLeavesOneProgram) {
    ChooseLanguage();
    chmod((folder / "run").c_str(), 0755);
    mkdir((folder / "tmp").c_str(), 0700);
    mkdir((folder / "other").c_str(), 0700);
    const std::string taken = folder / ("tmp/qvx-logger-" + std::to_string(geteuid()));
    ASSERT_EQ(0, symlink((folder / "other").c_str(), taken.c_str()));
    auto environment = Environment();
    environment["TMPDIR"] = folder / "tmp";
    ChildProcess first;
    ASSERT_TRUE(first.Start(QVX_LOGGER, {}, environment));
    ASSERT_TRUE(windows.WaitForTitle(k_title, first.pid(), k_start_ms));
    EXPECT_EQ(0, Count("RORIZI", first));
    ChildProcess second;
    ASSERT_TRUE(second.Start(QVX_LOGGER, {}, environment));
    EXPECT_EQ(0, second.Wait(k_start_ms));
    EXPECT_TRUE(first.Running());
    struct stat st;
    ASSERT_EQ(0, lstat(taken.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(Exists(ConfigFolder() + "/run"));
}

// No folder to guard in: the user is told, and the program runs.
TEST_F(LoggerProcess, NoGuardIsToldToTheUser) {
    ChooseLanguage();
    chmod((folder / "run").c_str(), 0755);
    mkdir((folder / "tmp").c_str(), 0700);
    ASSERT_EQ(0, symlink((folder / "run").c_str(), (folder / ("tmp/qvx-logger-" + std::to_string(geteuid()))).c_str()));
    folder.Write("home/.config/QELTRO/logger/run", "");
    auto environment = Environment();
    environment["TMPDIR"] = folder / "tmp";
    ChildProcess logger;
    ASSERT_TRUE(logger.Start(QVX_LOGGER, {}, environment));
    ASSERT_TRUE(windows.WaitForTitle("RORIZI", logger.pid(), k_start_ms));
    EXPECT_EQ(0, Count(k_title, logger));
    EXPECT_EQ(1, windows.Close("RORIZI", logger.pid()));
    ASSERT_TRUE(windows.WaitForTitle(k_title, logger.pid(), k_start_ms));
    EXPECT_TRUE(logger.Running());
}

// A profile that is a symbolic link stays one: the program writes the file
// it names.
TEST_F(LoggerProcess, AProfileBehindALinkStaysALink) {
    ChooseLanguage();
    const std::string profile = ConfigFolder() + "/logger.conf";
    folder.Write("home/real.conf", folder.Read("home/.config/QELTRO/logger/logger.conf"));
    ASSERT_EQ(0, unlink(profile.c_str()));
    ASSERT_EQ(0, symlink((folder / "home/real.conf").c_str(), profile.c_str()));
    ChildProcess logger;
    ASSERT_TRUE(logger.Start(QVX_LOGGER, {}, Environment()));
    ASSERT_TRUE(windows.WaitForTitle(k_title, logger.pid(), k_start_ms));
    CloseDeviceConfiguration(logger);
    EXPECT_EQ(1, windows.Close(k_title, logger.pid()));
    EXPECT_EQ(0, logger.Wait(30000));
    struct stat st;
    ASSERT_EQ(0, lstat(profile.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(std::string::npos, folder.Read("home/real.conf").find("[Frame]")) << folder.Read("home/real.conf");
}

// Saves killed midway by an earlier run left their temporary files in the
// settings folder: the start removes those of ended processes, and no
// other file.
TEST_F(LoggerProcess, TemporaryFilesOfKilledSavesAreRemovedAtStart) {
    ChooseLanguage();
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    const std::string dead = std::to_string(ended);
    const std::string settings = "home/.config/QELTRO/logger/";
    const std::string stale[] = {".qvxc.cfg." + dead + ".0.tmp", ".qvx.qdm." + dead + ".3.tmp"};
    const std::string kept[] = {".qvxc.cfg." + std::to_string(getpid()) + ".0.tmp",
                                ".qvxc.cfg." + dead + ".0.tmp.old", "qvxc.cfg." + dead + ".0.tmp"};
    for (const std::string &name : stale) folder.Write(settings + name, "half");
    for (const std::string &name : kept) folder.Write(settings + name, "mine");
    ChildProcess logger;
    ASSERT_TRUE(logger.Start(QVX_LOGGER, {}, Environment()));
    ASSERT_TRUE(windows.WaitForTitle(k_title, logger.pid(), k_start_ms));
    for (const std::string &name : stale) EXPECT_FALSE(Exists(ConfigFolder() + "/" + name)) << name;
    for (const std::string &name : kept) EXPECT_EQ("mine", folder.Read(settings + name)) << name;
    CloseDeviceConfiguration(logger);
    EXPECT_EQ(1, windows.Close(k_title, logger.pid()));
    EXPECT_EQ(0, logger.Wait(30000));
}
