// The login check: digests, rights letters, the first matching entry, the
// default administrator, and no password in the log.
#include "server/qvxs_user.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/tests/login_util.h"
#include "server/tests/site_fixture.h"

namespace {

std::string upper(std::string text) {
    for (char &c : text) c = char(toupper(static_cast<unsigned char>(c)));
    return text;
}

class LoginTest : public SiteFixture {
protected:
    // Opens the server again on the settings, with a log at debug level.
    void reopen(const std::string &settings) {
        qvxs_close();
        std::ofstream(dir + "/qvxs.cfg") << "/log\npath server.log\nlevel debug\ndebug data\n" << settings;
        ASSERT_EQ(0, qvxs_open(dir.c_str(), dir.c_str(), dir.c_str()));
    }
};

TEST_F(LoginTest, UsersAndTheirRights) {
    reopen("/user/1\nlogin anna\npassword " + md5_hex("s3cret-anna") + "\nrights admin\n" +
           "/user/2\nlogin bob\npassword " + upper(md5_hex("bob-pw")) + "\nrights a\n" +
           "/user/3\nlogin carl\npassword " + md5_hex("carl-pw") + "\n" +
           "/user/4\nlogin dup\npassword " + md5_hex("dup-first") + "\nrights read\n" +
           "/user/5\nlogin dup\npassword " + md5_hex("dup-second") + "\nrights a\n" +
           "/user/6\nlogin xena\npassword " + md5_hex("xena-secret") + "\nrights xyz\n" +
           "/user/7\npassword " + md5_hex("ghost") + "\nrights a\n" +
           "/user/8\nlogin \"\"\npassword " + md5_hex("") + "\nrights writer\n" +
           "/user/9\nlogin nopw\nrights a\n" +
           "/user/a\nlogin sam\npassword " + md5_hex("sam-pw") + "\nrights service\n" +
           "/user/b\nlogin nina\npassword " + md5_hex("nina-pw") + "\nrights none\n" +
           "/default_admin\nlogin ad\npassword " + md5_hex("default-pass") + "\n");
    struct row_t {
        const char *user;
        const char *password;
        uint8_t rights;
    };
    const row_t rows[] = {
        {"anna", "s3cret-anna", 15},  {"anna", "wrong", 0},        {"Anna", "s3cret-anna", 0},
        {"bob", "bob-pw", 0},         {"carl", "carl-pw", 0},      {"dup", "dup-first", 1},
        {"dup", "dup-second", 0},            {"xena", "xena-secret", 0},            {"", "", 3},
        {"nopw", "", 0},              {"sam", "sam-pw", 7},        {"nina", "nina-pw", 0},
        {"unknown", "s3cret-anna", 0}, {"ad", "default-pass", 0},
    };
    for (const row_t &row : rows)
        EXPECT_EQ(row.rights, qvxs_user_login(row.user, row.password))
            << row.user << "/" << row.password;
    qvxs_close();
    std::string log = read_file(dir + "/server.log");
    EXPECT_NE(std::string::npos, log.find("config data: unknown right 'x' for user 'xena'"));
    EXPECT_NE(std::string::npos, log.find("conf: missing login for /user/7"));
    EXPECT_NE(std::string::npos,
              log.find("conf: missing rights for /user/3, assuming locked account"));
    EXPECT_NE(std::string::npos, log.find("qvxs_user_login(): user 'unknown' not found"));
    EXPECT_NE(std::string::npos, log.find("qvxs_user_login(): invalid password for user anna"));
    for (const row_t &row : rows)
        if (row.password[0] != '\0') {
            EXPECT_EQ(std::string::npos, log.find(row.password)) << row.password;
        }
    ASSERT_EQ(0, qvxs_open(dir.c_str(), dir.c_str(), dir.c_str()));
}

TEST_F(LoginTest, DefaultAdministratorOnlyWithoutUsers) {
    const std::string admin = "/default_admin\nlogin ad\npassword " + md5_hex("default-pass") + "\n";
    reopen(admin);
    EXPECT_EQ(255, qvxs_user_login("ad", "default-pass"));
    EXPECT_EQ(0, qvxs_user_login("ad", "default-pas"));
    EXPECT_EQ(0, qvxs_user_login("AD", "default-pass"));
    // One user configured: the default administrator is refused.
    reopen(admin + "/user/1\nlogin anna\npassword " + md5_hex("pw") + "\nrights r\n");
    EXPECT_EQ(0, qvxs_user_login("ad", "default-pass"));
    EXPECT_EQ(1, qvxs_user_login("anna", "pw"));
    // Nothing configured: nobody.
    reopen("");
    EXPECT_EQ(0, qvxs_user_login("ad", "default-pass"));
    EXPECT_EQ(0, qvxs_user_login("", ""));
}

TEST(UserRights, Letters) {
    struct row_t {
        const char *word;
        uint8_t rights;
        bool known;
    };
    const row_t rows[] = {{"a", 15, true}, {"service", 7, true}, {"w", 3, true},
                          {"read", 1, true}, {"none", 0, true},  {"Admin", 0, false},
                          {"", 0, false},    {nullptr, 0, false}};
    for (const row_t &row : rows) {
        uint8_t rights = 99;
        EXPECT_EQ(row.known, qvxs_user_rights(row.word, &rights)) << (row.word ? row.word : "null");
        EXPECT_EQ(row.rights, rights);
    }
}

}  // namespace
