// Binding of the server library: version and export checks, the banner, and
// the last-error rules of a dispatch.
#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "qvxcwin/client/tests/client_fixture.h"

namespace {

// The mark file tells whether a stub's qvxs_open ran: the stub finds its path in QVXS_STUB_MARK
// and creates it there. The variable is set before any library is loaded.
class SessionTest : public UserFolder {
protected:
    void SetUp() override {
        // The base goes first, since the mark's path is built from dir.
        UserFolder::SetUp();
        mark = dir + "/opened";
        setenv("QVXS_STUB_MARK", mark.c_str(), 1);
        qvxc_session_reset(&session);
    }
    void TearDown() override {
        // The session is closed while the variable and the folder still exist; the base tears down
        // last.
        qvxc_session_close(&session);
        unsetenv("QVXS_STUB_MARK");
        UserFolder::TearDown();
    }
    bool Opened() const { return access(mark.c_str(), F_OK) == 0; }
    qvxc_session_t session;
    std::string mark;
};

TEST_F(SessionTest, RealLibraryOpensWithBannerAndAllRights) {
    ASSERT_EQ(0, qvxc_session_open_file(&session, QVX_SERVER_LIBRARY, dir.c_str(), dir.c_str(),
                                        dir.c_str()));
    EXPECT_EQ(1, session.open);
    EXPECT_EQ(1, session.in_process);
    EXPECT_EQ(255u, session.access_level);
    EXPECT_STREQ("QVX server V2.1.41 P1.2", session.server_id);
    // The client's own version and the one reported by the library are compared in packed form.
    EXPECT_EQ(qvxs_version_pack(*qvxc_version()), qvxs_version_pack(session.server_version));
    EXPECT_EQ(0, qvxc_session_close(&session));
    EXPECT_EQ(0, session.open);
    // After a close the bound function pointers are cleared, so a late call cannot jump into an
    // unloaded library.
    EXPECT_EQ(nullptr, session.server_call);
    // A second open after the close works.
    ASSERT_EQ(0, qvxc_session_open_file(&session, QVX_SERVER_LIBRARY, dir.c_str(), dir.c_str(),
                                        dir.c_str()));
    EXPECT_STREQ("QVX server V2.1.41 P1.2", session.server_id);
}

TEST_F(SessionTest, ProgramFolderIsSearchedFirst) {
    // No library path is passed here: the library has to be found through the folders alone.
    ASSERT_EQ(0, qvxc_session_open_dll(&session, dir.c_str(), dir.c_str(), dir.c_str()));
    EXPECT_STREQ("QVX server V2.1.41 P1.2", session.server_id);
}

TEST_F(SessionTest, StubsAreRefusedUnloadedAndNeverOpened) {
    // The first stub reports build 40 instead of 41, the second lacks qvxs_get_error. Both must
    // end in the same version error, with no system cause, before qvxs_open is called.
    const char *stubs[] = {QVXS_STUB_WRONG_VERSION, QVXS_STUB_MISSING_EXPORT};
    for (const char *stub : stubs) {
        SCOPED_TRACE(stub);
        EXPECT_EQ(QVXC_ERR_VERSION,
                  qvxc_session_open_file(&session, stub, dir.c_str(), dir.c_str(), dir.c_str()));
        LastError e = LastError::Get();
        EXPECT_EQ(QVXC_ERR_VERSION, e.code);
        EXPECT_EQ(0, e.cause);
        // The message names the regular library, not the stub's path that was passed in.
        EXPECT_EQ("invalid DLL version: libqvx700s.so", e.text);
        EXPECT_FALSE(Opened());
        EXPECT_EQ(0, session.open);
        EXPECT_EQ(nullptr, session.library.module);
        EXPECT_EQ(nullptr, session.server_open);
        // Unloaded: no longer in the process.
        EXPECT_EQ(nullptr, dlopen(stub, RTLD_NOW | RTLD_NOLOAD));
    }
}

TEST_F(SessionTest, MissingLibraryIsCannotOpen) {
    std::string missing = dir + "/nothing.so";
    EXPECT_EQ(QVXC_ERR_LOAD, qvxc_session_open_file(&session, missing.c_str(), dir.c_str(),
                                                     dir.c_str(), dir.c_str()));
    LastError e = LastError::Get();
    EXPECT_EQ(QVXC_ERR_LOAD, e.code);
    // Unlike a version refusal, a failed load has a cause; only its presence is checked, not its
    // value.
    EXPECT_NE(0, e.cause);
    EXPECT_EQ("cannot open: libqvx700s.so", e.text);
    EXPECT_EQ(0, session.open);
}

// Only major, minor and build count; a banner is cut at 255 characters; a
// failed request returns the server's code and leaves 0x30000001 with the
// server's text.
TEST_F(SessionTest, OtherBetaIsAcceptedAndServerErrorsKeepTheirCode) {
    ASSERT_EQ(0, qvxc_session_open_file(&session, QVXS_STUB_BETA, dir.c_str(), dir.c_str(),
                                        dir.c_str()));
    EXPECT_TRUE(Opened());
    EXPECT_EQ(7u, session.server_version.beta);
    // The stub sends 300 letters and a terminator; the first 255 letters are kept, and server_id
    // is still terminated.
    EXPECT_EQ(std::string(255, 'B'), session.server_id);

    qvxs_request_t r = {};
    r.command = 133;
    // The stub refuses every command except 129, so 133 comes back with its own code, while the
    // last error's code is the client's and the stub's code becomes the cause.
    EXPECT_EQ(0x3000000b, qvxc_call(&session, &r));
    LastError e = LastError::Get();
    EXPECT_EQ(QVXC_ERR_SERVER, e.code);
    EXPECT_EQ(0x3000000b, e.cause);
    EXPECT_EQ("stub refuses", e.text);
    // The request was zeroed and the stub never touches rights, so qvxc_call itself filled in the
    // 255.
    EXPECT_EQ(255u, r.rights);
}

// The session has only been reset, so there is no server function to call; this must give an error
// and not a jump through a null pointer.
TEST_F(SessionTest, CallWithoutBindingIsASystemError) {
    qvxs_request_t r = {};
    r.command = 129;
    EXPECT_EQ(QVXC_ERR_SYSTEM, qvxc_call(&session, &r));
    EXPECT_EQ(0x2000000b, LastError::Get().cause);
}

TEST_F(SessionTest, RealServerFailureCarriesItsText) {
    ASSERT_EQ(0, qvxc_session_open_file(&session, QVX_SERVER_LIBRARY, dir.c_str(), dir.c_str(),
                                        dir.c_str()));
    bbuf_t answer;
    bbuf_zero(&answer);
    // No device 7 in an empty site.
    int rc = qvxc_device_request(&session, 7, 1, nullptr, &answer, nullptr, nullptr);
    EXPECT_EQ(0x3000000b, rc);
    LastError e = LastError::Get();
    EXPECT_EQ(QVXC_ERR_SERVER, e.code);
    // The server's code is both the return value and the cause.
    EXPECT_EQ(rc, e.cause);
    EXPECT_FALSE(e.text.empty());
    // The answer is released through the session after a failure too, so the caller needs no
    // separate path for it.
    qvxc_free_answer(&session, &answer);
}

}  // namespace
