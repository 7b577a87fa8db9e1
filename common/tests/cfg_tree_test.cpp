/*
 * Checks a settings tree of named sections holding key and value texts, together with the text
 * format it is saved in. Trees are compared by flattening them into sorted lines, so a test builds
 * or parses a tree, saves and reloads it, and expects the same lines. The fixture gives each test
 * an initialised tree and its own temporary directory. Two rules run through the tests: a refused
 * change, parse, load or save leaves the tree and the file on disk as they were, and the modified
 * flag tells whether the tree has changes not yet saved.
 */
#include "common/cfg_tree.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/err.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps carriage returns and NULs as they are. A file that cannot be opened reads as
// an empty string.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is closed when the function returns, so the text is on file before the next load.
void write_file(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Every section and value as "path|key=value" lines (a section without
// values as "path|"), for comparing trees.
void dump_node(const cfg_node_t *node, const std::string &path, std::vector<std::string> &out) {
    cfg_iter_t it;
    // The iterator functions take a non-const node, hence the cast; the node is only read here.
    // Each recursion level has its own iterator, so walking a child does not disturb the parent's
    // walk.
    cfg_node_key_first(const_cast<cfg_node_t *>(node), &it);
    bool any = false;
    while (const char *k = cfg_key_next(nullptr, &it)) {
        out.push_back(path + "|" + k + "=" + cfg_node_get(node, k));
        any = true;
    }
    // Without this line an empty section would look the same as a missing one.
    if (!any) out.push_back(path + "|");
    cfg_node_section_first(nullptr, const_cast<cfg_node_t *>(node), &it);
    while (cfg_node_t *c = cfg_section_next_node(nullptr, &it)) dump_node(c, path + "/" + c->name, out);
}

std::vector<std::string> dump(const cfg_tree_t &t) {
    std::vector<std::string> out;
    // The root has an empty path, so its values appear as "|key=value" and its sections as
    // "/name|".
    dump_node(&t.root, "", out);
    return out;
}

std::string text_of(const cfg_tree_t &t) {
    // The text is allocated for the caller, who releases it with free.
    char *text = nullptr;
    EXPECT_EQ(cfg_to_text(&t, &text), 0);
    std::string s = text ? text : "";
    free(text);
    return s;
}

class CfgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(cfg_init(&tree_), 0);
        char pattern[] = "/tmp/cfgtest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // mkdtemp has replaced the X characters in the array, so the real name is taken only now.
        dir_ = pattern;
    }
    void TearDown() override {
        cfg_free(&tree_);
        fs::remove_all(dir_);
    }
    std::string data(const char *name) const { return std::string(QVX_TEST_DATA_DIR) + "/" + name; }
    // The tree, saved to path, loads back equal.
    void expect_saved_tree_loads(const std::string &path) {
        // A failed ASSERT in this helper leaves only the helper; the calling test goes on.
        ASSERT_EQ(cfg_save(&tree_, path.c_str()), 0);
        cfg_tree_t back;
        cfg_init(&back);
        ASSERT_EQ(cfg_load(&back, path.c_str()), 0);
        EXPECT_EQ(dump(back), dump(tree_));
        cfg_free(&back);
    }
    cfg_tree_t tree_;
    std::string dir_;
};

}  // namespace

TEST_F(CfgTest, ExampleTreeMatchesGoldenText) {
    ASSERT_EQ(cfg_set(&tree_, "device/1", "type", "TQ205"), 0);
    ASSERT_EQ(cfg_set(&tree_, "device/1", "path", "serial:COM3"), 0);
    ASSERT_EQ(cfg_set(&tree_, "site", "name", "main site"), 0);
    std::string golden = read_file(data("cfg_example.cfg"));
    // The values were set with device before site, and the golden text fixes how they are written,
    // whatever the calls were.
    EXPECT_EQ(text_of(tree_), golden);

    std::string path = dir_ + "/qvxs.cfg";
    ASSERT_EQ(cfg_save(&tree_, path.c_str()), 0);
    EXPECT_EQ(read_file(path), golden);

    cfg_tree_t loaded;
    cfg_init(&loaded);
    // Loads the golden file itself, not the one just saved, so reader and writer are each held to
    // the stored text.
    ASSERT_EQ(cfg_load(&loaded, data("cfg_example.cfg").c_str()), 0);
    EXPECT_EQ(dump(loaded), dump(tree_));
    EXPECT_STREQ(cfg_get(&loaded, "site", "name"), "main site");
    cfg_free(&loaded);
}

// A file with root values, escapes, quoted keys, an empty value, an empty
// section, a section made only of subsections and a name with a blank
// reads in and writes out byte for byte.
TEST_F(CfgTest, FullGoldenFileRoundTrips) {
    ASSERT_EQ(cfg_load(&tree_, data("cfg_full.cfg").c_str()), 0);
    // Loading replaces the whole content yet counts as unmodified, since tree and file agree.
    EXPECT_FALSE(cfg_is_modified(&tree_));
    EXPECT_EQ(dump(tree_), (std::vector<std::string>{
                               "|data_dir=/var/lib/qvx",
                               "/device|",
                               "/device/1|path=serial:/dev/ttyUSB0",
                               "/device/1|type=TQ205",
                               "/device/2|display name=Hall \"B\" # 2",
                               "/device/2|note=line one\nline two\rend",
                               "/device/2|path=usb:",
                               "/device/2|type=TQ423",
                               "/empty|",
                               "/log|debug=call",
                               "/log|level=WARNING",
                               "/log|path=",
                               "/site one|name=main site",
                           }));
    EXPECT_EQ(text_of(tree_), read_file(data("cfg_full.cfg")));
}

TEST_F(CfgTest, OddValuesAndKeysSurviveSaveAndLoad) {
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"blank", "a b"},         {"tab", "a\tb"},          {"hash", "a#b"},
        {"backslash", "a\\b\\"},  {"quote", "\"q\""},       {"cr", "a\rb"},
        {"lf", "\na\n"},          {"crlf", "\r\n"},         {"empty", ""},
        {"lead", "  x  "},        {"under", "_@n_@l_@"},    {"mixed", "_@\nn\rl \"#\\"},
        {"k blank", "v"},         {"k\ttab", "v"},          {"k#hash", "v"},
        {"k\\bs", "v"},           {"k\"q", "v"},            {"\xe6\xb9\xea", "\xa5\xb3"},
        {"_@nl", "key kept as is"},
    };
    // The value comes first here, then the key, then any number of path parts closed by nullptr.
    for (const auto &[k, v] : pairs) ASSERT_EQ(cfg_set_v(&tree_, v.c_str(), k.c_str(), "s", nullptr), 0) << k;
    ASSERT_EQ(cfg_set(&tree_, "", "root", "first"), 0);
    // These sections hold no values, so they survive only if the writer gives them header lines of
    // their own.
    ASSERT_EQ(cfg_section_create(&tree_, "lonely"), 0);
    ASSERT_EQ(cfg_section_create(&tree_, "only/subs/here"), 0);
    ASSERT_EQ(cfg_section_create(&tree_, "odd name #1 \"x\" \\y"), 0);

    std::string path = dir_ + "/t.cfg";
    ASSERT_EQ(cfg_save(&tree_, path.c_str()), 0);
    cfg_tree_t back;
    cfg_init(&back);
    ASSERT_EQ(cfg_load(&back, path.c_str()), 0);
    EXPECT_EQ(dump(back), dump(tree_));
    for (const auto &[k, v] : pairs) EXPECT_STREQ(cfg_get(&back, "s", k.c_str()), v.c_str()) << k;
    // rfind with position 0 can match only at the very start, so this tests a prefix. The root
    // value was set after section s, yet it has to come first: behind a section header it would be
    // read as belonging to that section.
    EXPECT_EQ(text_of(back).rfind("root first\n", 0), 0u);  // root values first
    EXPECT_NE(cfg_node_find(&back, nullptr, "only/subs/here"), nullptr);
    EXPECT_NE(cfg_node_find(&back, nullptr, "odd name #1 \"x\" \\y"), nullptr);
    // Line ends inside values never reach the text raw.
    EXPECT_EQ(text_of(tree_).find('\r'), std::string::npos);
    cfg_free(&back);
}

// What the reader makes of hand-written lines.
TEST_F(CfgTest, ReaderLineRules) {
    struct Case {
        const char *text;
        std::vector<std::string> tree;
    };
    // Each text is paired with the lines its tree should dump to. A value ends at a blank or '#'
    // unless quoted, a key alone gets an empty value, an empty key drops the line, and "/" returns
    // to the root. A backslash before a quote, '#' or another backslash is removed, but before
    // another character it stays, and at a line end it does not join lines. The four characters
    // _@lr and _@nl turn into CR and LF in values, not in keys.
    const Case cases[] = {
        {"key value more words\n", {"|key=value"}},
        {"key value#note\n", {"|key=value"}},
        {"# comment\nkey v\n", {"|key=v"}},
        {"  \t key \t v  \r\n\r\n", {"|key=v"}},
        {"key\n", {"|key="}},
        {"key \n", {"|key="}},
        {"\"\" value\n", {"|"}},
        {"/a\nk 1\n/\nk 2\n", {"|k=2", "/a|k=1"}},
        {"/a/b junk after\nk v", {"|", "/a|", "/a/b|k=v"}},
        {"/a//b/\n", {"|", "/a|", "/a/b|"}},
        {"\"/a b\"\nk v\n", {"|", "/a b|k=v"}},
        {"k \"a b\"c d\n", {"|k=a b"}},
        {"k \"open quote\n", {"|k=open quote"}},
        {"k a\\b\\\\c\\\"\\#\\ d\n", {"|k=a\\b\\c\"# d"}},
        {"k trailing\\\nj v\n", {"|j=v", "|k=trailing\\"}},
        {"k x_@lry_@nlz\n", {"|k=x\ry\nz"}},
        {"k_@nl v\n", {"|k_@nl=v"}},
        {"k 1\nk 2\n", {"|k=2"}},
        {"k v\0ignored after NUL", {"|k=v"}},
        {"", {"|"}},
    };
    for (const Case &c : cases) {
        // Each parse replaces what the previous case left, so all the cases can share one tree.
        ASSERT_EQ(cfg_parse(&tree_, c.text), 0) << c.text;
        EXPECT_EQ(dump(tree_), c.tree) << c.text;
    }
}

TEST_F(CfgTest, SettersDecodeLineEndEscapes) {
    ASSERT_EQ(cfg_set(&tree_, "x", "k", "a_@nlb"), 0);
    EXPECT_STREQ(cfg_get(&tree_, "x", "k"), "a\nb");
    cfg_node_t *x = cfg_node_find(&tree_, nullptr, "x");
    // Only complete sequences are decoded: _@lr becomes CR, the lone _@ stays, and _@nl becomes
    // LF.
    ASSERT_EQ(cfg_node_set(x, "j", "_@lr_@_@nl"), 0);
    EXPECT_STREQ(cfg_node_get(x, "j"), "\r_@\n");
    ASSERT_EQ(cfg_set_v(&tree_, "p_@nlq", "v", "x", nullptr), 0);
    EXPECT_STREQ(cfg_get(&tree_, "x", "v"), "p\nq");
}

TEST_F(CfgTest, TokenLimits) {
    const std::string t1023(1023, 'a'), t1024(1024, 'a');
    struct Case {
        std::string text;
        int rc;
    };
    // A token may hold 1023 characters, counted after unescaping. With 1022 letters, an escaped
    // backslash adds one and fits, while a backslash before x adds two and makes 1024. In a
    // section line the leading slash counts too, which leaves 1022 for the name.
    const Case cases[] = {
        {t1023 + " v\n", 0},
        {t1024 + " v\n", ERR_INTERNAL},
        {"k " + t1023 + "\n", 0},
        {"k " + t1024 + "\n", ERR_INTERNAL},
        {"k \"" + t1023 + "\"\n", 0},
        {"k \"" + t1024 + "\"\n", ERR_INTERNAL},
        {"k " + std::string(1022, 'a') + "\\\\\n", 0},     // "\\" yields one character
        {"k " + std::string(1022, 'a') + "\\x\n", ERR_INTERNAL},  // kept backslash counts
        {"/" + std::string(1022, 's') + "\n", 0},
        {"/" + std::string(1023, 's') + "\n", ERR_INTERNAL},
    };
    // Prints the length on failure, as the texts themselves run to a thousand characters.
    for (const Case &c : cases) EXPECT_EQ(cfg_parse(&tree_, c.text.c_str()), c.rc) << c.text.size();

    // Setter limits.
    const std::string v511(511, 'v'), v512(512, 'v');
    // cfg_set and cfg_node_set stop at 511 characters, though they report the excess with
    // different codes; cfg_set_v accepts the 1023 used below.
    EXPECT_EQ(cfg_set(&tree_, "s", "k", v511.c_str()), 0);
    EXPECT_EQ(cfg_set(&tree_, "s", "k", v512.c_str()), ERR_SYSTEM);
    EXPECT_EQ(cfg_set(&tree_, "s", v512.c_str(), "v"), ERR_SYSTEM);
    cfg_node_t *s = cfg_node_find(&tree_, nullptr, "s");
    EXPECT_EQ(cfg_node_set(s, "k", v511.c_str()), 0);
    EXPECT_EQ(cfg_node_set(s, "k", v512.c_str()), ERR_INVALID_PARAMETER);
    EXPECT_EQ(cfg_set_v(&tree_, t1023.c_str(), "k", "s", nullptr), 0);
}

// cfg_set_v has no length limit; a tree holding what the reader would
// refuse is not written at all, so the file on disk keeps every setting.
TEST_F(CfgTest, SetVTakesAnyLengthButSaveKeepsTheFileReadable) {
    const std::string long_key(5000, 'k'), long_value(5000, 'v');
    ASSERT_EQ(cfg_set(&tree_, "site", "name", "main"), 0);
    std::string path = dir_ + "/qvxs.cfg";
    ASSERT_EQ(cfg_save(&tree_, path.c_str()), 0);
    // Kept to prove later that the refused save did not touch the file.
    const std::string saved = read_file(path);

    ASSERT_EQ(cfg_set_v(&tree_, long_value.c_str(), "k", "s", nullptr), 0);
    EXPECT_EQ(cfg_get(&tree_, "s", "k"), long_value);
    ASSERT_EQ(cfg_set_v(&tree_, "v", long_key.c_str(), "s", nullptr), 0);
    EXPECT_STREQ(cfg_get(&tree_, "s", long_key.c_str()), "v");
    EXPECT_TRUE(cfg_is_modified(&tree_));

    EXPECT_EQ(cfg_save(&tree_, path.c_str()), ERR_INTERNAL);
    EXPECT_EQ(read_file(path), saved);
    // The flag stays set after the refused save, so the changes still count as unsaved.
    EXPECT_TRUE(cfg_is_modified(&tree_));
    char *text = nullptr;
    EXPECT_EQ(cfg_to_text(&tree_, &text), ERR_INTERNAL);
    // On failure the pointer is left NULL and there is nothing to free.
    EXPECT_EQ(text, nullptr);
    cfg_tree_t copy;
    cfg_init(&copy);
    // Copying between trees is held to the same limit as saving.
    EXPECT_EQ(cfg_copy(&copy, &tree_), ERR_INTERNAL);
    cfg_free(&copy);

    // Back within the limit, the tree saves and loads again.
    ASSERT_TRUE(cfg_key_delete(&tree_, "s", long_key.c_str()));
    ASSERT_EQ(cfg_set_v(&tree_, std::string(1023, 'v').c_str(), "k", "s", nullptr), 0);
    expect_saved_tree_loads(path);
}

// Only regular files of a sane size are read: a device would never end and
// a FIFO would block.
TEST_F(CfgTest, LoadRefusesWhatIsNoSettingsFile) {
    ASSERT_EQ(cfg_set(&tree_, "keep", "me", "1"), 0);
    const std::vector<std::string> before = dump(tree_);
    const std::string fifo = dir_ + "/fifo.cfg";
    // The FIFO has no writer, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = dir_ + "/big.cfg";
    write_file(big, "k v\n");
    // truncate extends the file with zero bytes to one byte above the limit, without writing that
    // much data.
    ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(CFG_FILE_MAX) + 1), 0);
    for (const std::string &path : {std::string("/dev/zero"), fifo, dir_, big}) {
        EXPECT_EQ(cfg_load(&tree_, path.c_str()), ERR_INVALID_DATA) << path;
        EXPECT_EQ(dump(tree_), before) << path;
    }
    // Exactly the limit is still read.
    ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(CFG_FILE_MAX)), 0);
    // The file is now "k v" and a long run of zero bytes. Trailing NULs count as the end of the
    // text, so the value is still found.
    ASSERT_EQ(cfg_load(&tree_, big.c_str()), 0);
    EXPECT_STREQ(cfg_get(&tree_, "", "k"), "v");
}

TEST_F(CfgTest, LoadSkipsAUtf8ByteOrderMark) {
    std::string path = dir_ + "/bom.cfg";
    // The literal is split because the f of "first" is a hex digit and would otherwise be taken
    // into the \xBF escape.
    write_file(path, "\xEF\xBB\xBF" "first 1\n/site\nname x\n");
    ASSERT_EQ(cfg_load(&tree_, path.c_str()), 0);
    EXPECT_STREQ(cfg_get(&tree_, "", "first"), "1");
    EXPECT_STREQ(cfg_get(&tree_, "site", "name"), "x");
    // Only at the start: elsewhere the bytes are text (CP1250 letters).
    write_file(path, "k \xEF\xBB\xBF\n");
    ASSERT_EQ(cfg_load(&tree_, path.c_str()), 0);
    EXPECT_STREQ(cfg_get(&tree_, "", "k"), "\xEF\xBB\xBF");
}

// Whatever the setters accept, the file written reads back: line ends in
// values are written four characters long, quotes add backslashes.
TEST_F(CfgTest, LongestAcceptedValuesStillLoad) {
    // The limit applies to the decoded text, not to its written form: 511 line feeds take 2044
    // characters in the file, and 1023 carriage returns take 4092.
    const std::string lf511(511, '\n'), q511(511, '"'), lf1023(1023, '\r'), k1023(1023, '#');
    ASSERT_EQ(cfg_set(&tree_, "a", "lf", lf511.c_str()), 0);
    ASSERT_EQ(cfg_set(&tree_, "a", "quotes", q511.c_str()), 0);
    ASSERT_EQ(cfg_set_v(&tree_, lf1023.c_str(), k1023.c_str(), "a", nullptr), 0);
    std::string name(511, 'n');
    std::string deep = name + "/" + name.substr(0, 510);  // header of 1023 characters
    ASSERT_EQ(cfg_set(&tree_, deep.c_str(), "k", "v"), 0);
    // Two more characters would bring the header to 1025, which the reader refuses, so the section
    // is not created in the first place.
    EXPECT_EQ(cfg_section_create(&tree_, (deep + "/x").c_str()), ERR_INVALID_PARAMETER);

    expect_saved_tree_loads(dir_ + "/long.cfg");
}

// Malformed texts fail and leave the tree, and its modified flag, as they
// were: a failed load can never lead to a partial tree saved over a file.
TEST_F(CfgTest, FailedParseAndLoadLeaveTheTreeAlone) {
    const std::string t1024(1024, 'x');
    // Some of these begin with good lines, so a reader that filled the tree as it went would leave
    // "good" or "sec" behind. The last one holds 2048 backslashes, which unescape to 1024
    // characters, one too many.
    const std::vector<std::string> bad = {
        t1024,
        "k " + t1024,
        "good 1\n/sec\nk v\n" + t1024 + " v\n",
        "good 1\n/" + t1024 + "\nk v\n",
        "/a\nk \"" + t1024 + "\"\n",
        "k " + std::string(1024, '\\') + std::string(1024, '\\'),  // 1024 escaped backslashes
    };
    ASSERT_EQ(cfg_set(&tree_, "keep", "me", "1"), 0);
    std::string path = dir_ + "/bad.cfg";
    // Running with the flag both clear and set shows that a failure keeps it, where a single round
    // could not tell keeping from resetting.
    for (uint8_t flag : {0, 1}) {
        tree_.modified = flag;
        std::vector<std::string> before = dump(tree_);
        for (const std::string &text : bad) {
            EXPECT_EQ(cfg_parse(&tree_, text.c_str()), ERR_INTERNAL);
            EXPECT_EQ(dump(tree_), before);
            EXPECT_EQ(tree_.modified, flag);
            write_file(path, text);
            EXPECT_EQ(cfg_load(&tree_, path.c_str()), ERR_INTERNAL);
            EXPECT_EQ(dump(tree_), before);
            EXPECT_EQ(tree_.modified, flag);
        }
        // The explicit length carries the NUL into the string. A file with text behind a NUL is
        // refused, whereas cfg_parse takes a C string and simply ends there.
        write_file(path, std::string("k v\n\0/x\nj w\n", 13));
        EXPECT_EQ(cfg_load(&tree_, path.c_str()), ERR_INVALID_DATA);
        EXPECT_EQ(dump(tree_), before);
        EXPECT_EQ(cfg_load(&tree_, (dir_ + "/missing.cfg").c_str()), ERR_FILE_NOT_FOUND);
        EXPECT_EQ(dump(tree_), before);
        EXPECT_EQ(tree_.modified, flag);
    }
    // Trailing NULs (as some editors leave) are only the end of the text.
    write_file(path, std::string("k v\n\0\0", 6));
    EXPECT_EQ(cfg_load(&tree_, path.c_str()), 0);
    EXPECT_EQ(dump(tree_), (std::vector<std::string>{"|k=v"}));
}

// Keys and names that would add lines or sections to the text are refused.
TEST_F(CfgTest, KeysAndNamesThatWouldInjectAreRefused) {
    ASSERT_EQ(cfg_set(&tree_, "user/1", "login", "bob"), 0);
    // Cleared so that the check below can show that refused calls do not mark the tree.
    tree_.modified = 0;
    std::vector<std::string> before = dump(tree_);
    cfg_node_t *u = cfg_node_find(&tree_, nullptr, "user/1");
    struct Case {
        const char *path, *key;
    };
    // Written out as they stand, these would change the structure of the text: a key with a line
    // end would start a second line, a key beginning with a slash would read back as a section
    // header, and a line with an empty key is dropped by the reader. Line ends in section names
    // are refused likewise.
    const Case cases[] = {
        {"user/1", "a\nrights 255"}, {"user/1", "a\rb"},  {"user/1", "/user/2"},
        {"user/1", ""},              {"user\n/2", "k"},   {"user/1\r", "k"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cfg_set(&tree_, c.path, c.key, "v"), ERR_INVALID_PARAMETER) << c.key;
        EXPECT_EQ(cfg_set_v(&tree_, "v", c.key, c.path, nullptr), ERR_INVALID_PARAMETER) << c.key;
        EXPECT_EQ(cfg_set_int_v(&tree_, 1, c.key, c.path, nullptr), ERR_INVALID_PARAMETER) << c.key;
    }
    EXPECT_EQ(cfg_node_set(u, "x\ny", "v"), ERR_INVALID_PARAMETER);
    EXPECT_EQ(cfg_node_set_int(u, "/x", 1), ERR_INVALID_PARAMETER);
    EXPECT_EQ(cfg_section_create(&tree_, "a\nb"), ERR_INVALID_PARAMETER);
    // This call returns a node, so its refusal is a null pointer, not a code.
    EXPECT_EQ(cfg_section_add(&tree_, u, "x\r"), nullptr);
    EXPECT_EQ(dump(tree_), before);
    EXPECT_FALSE(cfg_is_modified(&tree_));
    // A value may hold anything: its line ends are escaped.
    ASSERT_EQ(cfg_node_set(u, "password", "x\n/user/2\nlogin admin"), 0);
    cfg_tree_t back;
    cfg_init(&back);
    // Written as one line with _@nl in it, the value comes back whole and does not open a section
    // user/2.
    ASSERT_EQ(cfg_parse(&back, text_of(tree_).c_str()), 0);
    EXPECT_EQ(dump(back), dump(tree_));
    EXPECT_EQ(cfg_node_find(&back, nullptr, "user/2"), nullptr);
    cfg_free(&back);
}

TEST_F(CfgTest, SaveReplacesTheFileOnlyWhenWhole) {
    std::string path = dir_ + "/qvxs.cfg";
    write_file(path, "old 1\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // One value of 500 characters and fifty numbers make the text much longer than the 100-byte
    // limit set below, so the write has to break off.
    ASSERT_EQ(cfg_set(&tree_, "", "new", std::string(500, 'n').c_str()), 0);
    for (int i = 0; i < 50; i++) cfg_set_int(&tree_, "many", ("k" + std::to_string(i)).c_str(), i);

    // A write that fails part way (file size limit) leaves the old file.
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    // Only the soft limit is lowered; with the hard limit unchanged, the process may raise it
    // again afterwards.
    small.rlim_cur = 100;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write fails with an error instead.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int rc = cfg_save(&tree_, path.c_str());
    // The limit applies to the whole process, so it is put back before anything else writes a
    // file.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(read_file(path), "old 1\n");
    EXPECT_TRUE(cfg_is_modified(&tree_));
    // One entry means that the failed save left no partial file beside the old one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);

    EXPECT_NE(cfg_save(&tree_, (dir_ + "/no/such/dir.cfg").c_str()), 0);
    EXPECT_TRUE(cfg_is_modified(&tree_));

    ASSERT_EQ(cfg_save(&tree_, path.c_str()), 0);
    EXPECT_FALSE(cfg_is_modified(&tree_));
    EXPECT_EQ(read_file(path), text_of(tree_));
    // The file had mode 0640 before the save, and the replacement has to carry it over.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);

    // A new file is private: it may hold passwords.
    std::string fresh = dir_ + "/new.cfg";
    ASSERT_EQ(cfg_save(&tree_, fresh.c_str()), 0);
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(CfgTest, ModifiedFlagLifecycle) {
    EXPECT_FALSE(cfg_is_modified(&tree_));
    cfg_set(&tree_, "a", "k", "v");
    EXPECT_TRUE(cfg_is_modified(&tree_));
    std::string path = dir_ + "/m.cfg";
    cfg_save(&tree_, path.c_str());
    EXPECT_FALSE(cfg_is_modified(&tree_));
    cfg_section_create(&tree_, "a");  // existing: still marks
    EXPECT_TRUE(cfg_is_modified(&tree_));
    cfg_load(&tree_, path.c_str());
    // Loading clears the flag, while parsing the same kind of text sets it, because parsed text
    // has no file behind it.
    EXPECT_FALSE(cfg_is_modified(&tree_));
    cfg_parse(&tree_, "k v");
    EXPECT_TRUE(cfg_is_modified(&tree_));
    // Reset by hand so that the next check shows the effect of cfg_clear alone.
    tree_.modified = 0;
    cfg_clear(&tree_);
    EXPECT_TRUE(cfg_is_modified(&tree_));
    EXPECT_EQ(dump(tree_), (std::vector<std::string>{"|"}));
    cfg_tree_t other;
    cfg_init(&other);
    cfg_set(&other, "x/y", "k", "v w");
    tree_.modified = 0;
    ASSERT_EQ(cfg_copy(&tree_, &other), 0);
    // Copying marks the destination as modified.
    EXPECT_TRUE(cfg_is_modified(&tree_));
    EXPECT_EQ(dump(tree_), dump(other));
    cfg_free(&other);
    cfg_free(&tree_);
    EXPECT_FALSE(cfg_is_modified(&tree_));
    EXPECT_EQ(tree_.root.sections, nullptr);
    EXPECT_EQ(cfg_free(&tree_), 0);  // freeing a zeroed tree
    // Brings the fixture's tree back to its initialised state after the two frees.
    cfg_init(&tree_);
}

TEST_F(CfgTest, TypedAccessors) {
    // A null parent stands for the root.
    cfg_node_t *n = cfg_section_add(&tree_, nullptr, "n");
    ASSERT_NE(n, nullptr);
    struct Case {
        const char *value;
        int32_t i;
        uint32_t u;
        double d;
    };
    // The results 7, 8 and 9.5 are the defaults passed below, used when no number starts the text;
    // a leading blank already counts as none. Parsing stops at the first unsuitable character, so
    // "2.75e1" is 2 as an integer and 27.5 as a double. Integers out of range are clamped, but -5
    // read as unsigned wraps to 4294967296 - 5 = 4294967291.
    const Case cases[] = {
        {"12abc", 12, 12, 12.0},
        {"-5", -5, 4294967291u, -5.0},
        {".5", 7, 0, 0.5},
        {"x1", 7, 8, 9.5},
        {" 3", 7, 8, 9.5},
        {"99999999999", INT32_MAX, UINT32_MAX, 99999999999.0},
        {"-99999999999", INT32_MIN, UINT32_MAX, -99999999999.0},
        {"2.75e1", 2, 2, 27.5},
        {"", 7, 8, 9.5},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(cfg_node_set(n, "v", c.value), 0);
        EXPECT_EQ(cfg_node_get_int(n, "v", 7), c.i) << c.value;
        EXPECT_EQ(cfg_get_int(&tree_, "n", "v", 7), c.i) << c.value;
        EXPECT_EQ(cfg_get_int_v(&tree_, 7, "v", "n", nullptr), c.i) << c.value;
        EXPECT_EQ(cfg_node_get_uint(n, "v", 8), c.u) << c.value;
        EXPECT_DOUBLE_EQ(cfg_node_get_double(n, "v", 9.5), c.d) << c.value;
    }
    EXPECT_EQ(cfg_node_get_int(n, "missing", 7), 7);
    EXPECT_STREQ(cfg_node_get_default(n, "missing", "dflt"), "dflt");
    EXPECT_EQ(cfg_node_get(nullptr, "v"), nullptr);

    cfg_node_set_int(n, "i", -42);
    // The number is above INT32_MAX, so it would come out wrong if it were formatted as signed.
    cfg_node_set_uint(n, "u", 4000000000u);
    cfg_node_set_double(n, "d", 1.5);
    // Doubles are written in full with six decimals, never with an exponent, which gives 21 digits
    // before the point here.
    cfg_node_set_double(n, "big", 1e20);
    cfg_set_int(&tree_, "n", "si", INT32_MIN);
    cfg_set_int_v(&tree_, 17, "vi", "n", nullptr);
    EXPECT_STREQ(cfg_node_get(n, "i"), "-42");
    EXPECT_STREQ(cfg_node_get(n, "u"), "4000000000");
    EXPECT_STREQ(cfg_node_get(n, "d"), "1.500000");
    EXPECT_STREQ(cfg_node_get(n, "big"), "100000000000000000000.000000");
    EXPECT_STREQ(cfg_node_get(n, "si"), "-2147483648");
    EXPECT_STREQ(cfg_get_v(&tree_, "vi", "n", nullptr), "17");
}

TEST_F(CfgTest, PathsAndLookups) {
    // A path part may itself contain slashes: "device" and "3/x" name the same section as
    // "device/3/x".
    ASSERT_EQ(cfg_set_v(&tree_, "v", "k", "device", "3/x", nullptr), 0);
    EXPECT_STREQ(cfg_get(&tree_, "device/3/x", "k"), "v");
    EXPECT_STREQ(cfg_get_v(&tree_, "k", "device/3", "x", nullptr), "v");
    EXPECT_EQ(cfg_get_v(&tree_, "k", "device", "4", nullptr), nullptr);
    // The section exists as a parent of x but lacks the key, and the answer is NULL just as for a
    // missing section.
    EXPECT_EQ(cfg_get(&tree_, "device/3", "k"), nullptr);
    cfg_node_t *dev = cfg_node_find(&tree_, nullptr, "device");
    ASSERT_NE(dev, nullptr);
    // A lookup stops at the first empty name.
    EXPECT_EQ(cfg_node_find(&tree_, nullptr, "device//3"), dev);
    EXPECT_EQ(cfg_node_find(&tree_, dev, "/3"), dev);
    EXPECT_EQ(cfg_node_find(&tree_, nullptr, ""), &tree_.root);
    cfg_node_t *x = cfg_node_find(&tree_, dev, "3/x");
    ASSERT_NE(x, nullptr);
    EXPECT_STREQ(cfg_node_name(x), "x");
    EXPECT_EQ(cfg_node_name(&tree_.root), nullptr);
    char buf[64];
    EXPECT_EQ(cfg_node_path(x, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/device/3/x");
    // A short buffer is no error: five bytes hold four characters and the NUL.
    EXPECT_EQ(cfg_node_path(x, buf, 5), 0);
    EXPECT_STREQ(buf, "/dev");
    EXPECT_EQ(cfg_node_path(&tree_.root, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(cfg_node_path(x, nullptr, 10), ERR_INVALID_PARAMETER);
    EXPECT_EQ(cfg_node_path(x, buf, 0), ERR_INVALID_PARAMETER);

    // Names compare on their first 511 characters.
    std::string longname(600, 'q');
    ASSERT_EQ(cfg_set(&tree_, longname.c_str(), "k", "long"), 0);
    EXPECT_STREQ(cfg_get(&tree_, longname.substr(0, 511).c_str(), "k"), "long");
    // The first 511 characters agree with the stored name, so the different ending is not noticed.
    EXPECT_STREQ(cfg_get(&tree_, (longname.substr(0, 511) + "zz").c_str(), "k"), "long");
}

TEST_F(CfgTest, SectionsAddDeleteAndCopy) {
    cfg_node_t *a = cfg_section_add(&tree_, nullptr, "a/b");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(cfg_node_name(a), "b");
    // Adding a section that exists returns the same node instead of a second one.
    EXPECT_EQ(cfg_section_add(&tree_, nullptr, "a/b"), a);
    cfg_node_t *u1 = cfg_section_add_unique(&tree_, a);
    cfg_node_t *u2 = cfg_section_add_unique(&tree_, a);
    ASSERT_NE(u1, nullptr);
    ASSERT_NE(u2, nullptr);
    // The generated names are numbers, and two made in a row differ by one; the test accepts
    // either direction.
    long diff = std::stol(cfg_node_name(u1)) - std::stol(cfg_node_name(u2));
    EXPECT_TRUE(diff == 1 || diff == -1) << diff;

    cfg_node_set(a, "k1", "v1");
    cfg_node_set(a, "k2", "v2");
    cfg_node_set(u1, "deep", "d");
    EXPECT_TRUE(cfg_key_delete(&tree_, "a/b", "k1"));
    // The result tells whether there was a key to delete, so the second attempt is false.
    EXPECT_FALSE(cfg_key_delete(&tree_, "a/b", "k1"));
    EXPECT_FALSE(cfg_key_delete(&tree_, "nope", "k2"));
    EXPECT_TRUE(cfg_node_key_delete(a, "k2"));

    // Copy into another tree: the same path, values of equal keys replaced.
    cfg_node_set(a, "k", "new");
    cfg_tree_t dst;
    cfg_init(&dst);
    cfg_set(&dst, "a/b", "k", "old");
    cfg_set(&dst, "a/b", "other", "stays");
    dst.modified = 0;
    // The node goes to its own path a/b in the other tree, subsections included. Equal keys are
    // overwritten, and keys found only in the destination stay.
    ASSERT_EQ(cfg_node_copy_to(&dst, a), 0);
    EXPECT_TRUE(cfg_is_modified(&dst));
    EXPECT_STREQ(cfg_get(&dst, "a/b", "k"), "new");
    EXPECT_STREQ(cfg_get(&dst, "a/b", "other"), "stays");
    EXPECT_STREQ(cfg_get(&dst, (std::string("a/b/") + cfg_node_name(u1)).c_str(), "deep"), "d");
    EXPECT_EQ(cfg_node_copy_to(&dst, &tree_.root), 0);
    cfg_node_t *other = cfg_node_find(&dst, nullptr, "a/b");
    EXPECT_EQ(cfg_node_copy_key(a, other, "k"), 0);
    // Copying a key the source lacks succeeds and creates nothing in the target.
    EXPECT_EQ(cfg_node_copy_key(a, other, "absent"), 0);
    EXPECT_EQ(cfg_node_get(other, "absent"), nullptr);
    cfg_free(&dst);

    tree_.modified = 0;
    EXPECT_FALSE(cfg_section_delete(&tree_, "a/zz"));
    // An empty path means the root, which this call will not delete; cfg_node_delete on the root
    // node, further down, empties it and returns true.
    EXPECT_FALSE(cfg_section_delete(&tree_, ""));
    EXPECT_TRUE(cfg_section_delete(&tree_, "a/b"));
    EXPECT_TRUE(cfg_is_modified(&tree_));
    EXPECT_EQ(cfg_node_find(&tree_, nullptr, "a/b"), nullptr);
    // Deleting a/b leaves its parent in place although nothing remains in it.
    EXPECT_NE(cfg_node_find(&tree_, nullptr, "a"), nullptr);
    cfg_set(&tree_, "", "r", "1");
    EXPECT_TRUE(cfg_node_delete(&tree_.root));  // empties the root
    EXPECT_EQ(dump(tree_), (std::vector<std::string>{"|"}));
    EXPECT_EQ(cfg_set(&tree_, "again", "k", "v"), 0);
}

TEST_F(CfgTest, WalksInByteOrder) {
    for (const char *name : {"ab", "a", "B", "b"}) cfg_section_create(&tree_, (std::string("s/") + name).c_str());
    for (const char *key : {"z", "Z", "_", "0"}) cfg_set(&tree_, "s", key, "v");
    cfg_iter_t it;
    ASSERT_TRUE(cfg_section_first(&tree_, "s", &it));
    std::vector<std::string> names;
    while (const char *n = cfg_section_next(&tree_, &it)) names.push_back(n);
    // Capitals sort before small letters, as B is 0x42 and a is 0x61, and a name precedes the
    // longer ones it begins.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "ab", "b"}));
    ASSERT_TRUE(cfg_key_first(&tree_, "s", &it));
    std::vector<std::string> keys;
    while (const char *k = cfg_key_next(&tree_, &it)) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"0", "Z", "_", "z"}));
    EXPECT_FALSE(cfg_section_first(&tree_, "missing", &it));
    // A failed start leaves the iterator without a table, so calling next on it anyway gives NULL.
    EXPECT_EQ(it.table, nullptr);
    EXPECT_EQ(cfg_section_next(&tree_, &it), nullptr);
    EXPECT_FALSE(cfg_key_first(&tree_, "missing", &it));
    EXPECT_EQ(cfg_key_next(&tree_, &it), nullptr);
    ASSERT_TRUE(cfg_node_section_first(&tree_, nullptr, &it));
    EXPECT_STREQ(cfg_section_next(&tree_, &it), "s");
    EXPECT_EQ(cfg_section_next(&tree_, &it), nullptr);
}

// A zeroed tree answers look-ups and takes values without a crash.
TEST(CfgZeroed, UsableWithoutInit) {
    cfg_tree_t t;
    cfg_zero(&t);
    EXPECT_EQ(cfg_get(&t, "a", "k"), nullptr);
    EXPECT_EQ(cfg_to_text(&t, nullptr), ERR_INVALID_PARAMETER);
    char *text = nullptr;
    EXPECT_EQ(cfg_to_text(&t, &text), 0);
    // An empty tree yields an allocated empty string, not NULL, and it has to be freed like any
    // other.
    EXPECT_STREQ(text, "");
    free(text);
    // The first value set has to create section a in a tree that never went through cfg_init.
    EXPECT_EQ(cfg_set(&t, "a", "k", "v"), 0);
    EXPECT_STREQ(cfg_get(&t, "a", "k"), "v");
    cfg_free(&t);
}
