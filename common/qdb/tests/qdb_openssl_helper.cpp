/*
 * Passes a buffer through the openssl tool by way of two temporary files, and writes bytes as the
 * hex digits the tool expects for a key.
 */
#include "common/qdb/tests/qdb_openssl_helper.h"
#include "common/qdb/tests/qdb_test_util.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// High half first, so 0xA3 becomes "a3".
std::string qdb_test_hex(const uint8_t *data, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        s += kDigits[data[i] >> 4];
        s += kDigits[data[i] & 15];
    }
    return s;
}

bool qdb_test_openssl_enc(const std::string &cipher, const std::string &key_hex, bool encrypt,
                          const std::vector<uint8_t> &in, std::vector<uint8_t> *out) {
    TempDir dir;
    std::string in_path = dir.file("enc.in");
    std::string out_path = dir.file("enc.out");
    {
        std::ofstream f(in_path, std::ios::binary);
        f.write(reinterpret_cast<const char *>(in.data()), static_cast<std::streamsize>(in.size()));
    }
    // RC4 takes no IV; for the others, sixteen hex digits make eight bytes.
    std::string iv = cipher == "rc4" ? "" : " -iv 0000000000000000";
    // These ciphers live in the legacy provider. Naming one provider stops the default from
    // loading by itself, so both are named.
    std::string cmd = "openssl enc -" + cipher + (encrypt ? " -e" : " -d") +
                      " -provider legacy -provider default -nopad -K " + key_hex + iv + " -in " +
                      in_path + " -out " + out_path + " 2>/dev/null";
    int rc = std::system(cmd.c_str());
    std::ifstream f(out_path, std::ios::binary);
    // Replaces whatever the caller's vector held; without an output file it ends up empty.
    out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return rc == 0;
}
