/*
 * Stores remembered device passwords in the configuration as salted digests and checks typed ones
 * against them. Remembering draws a salt, digests the password with it and the serial number, and
 * writes both as hexadecimal text; checking decodes each entry's salt, repeats the digest and
 * compares the texts. Both directions share one digest routine, so a change to it makes the
 * entries already stored stop matching.
 */
#include "qvxcwin/devices/recorders/Tq212Password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <vector>

namespace {

constexpr size_t k_salt = 16, k_digest = 32;
// Not stored with an entry: another count would leave earlier entries unmatched.
constexpr int k_rounds = 20000;

std::string hex(const unsigned char *bytes, size_t n) {
    std::string text(2 * n, '0');
    for (size_t i = 0; i < n; i++) snprintf(&text[2 * i], 3, "%02x", bytes[i]);
    return text;
}

// Needs whole pairs: "0aff" gives 0x0a, 0xff, while "0af" fails at its last digit, before the step
// of two could pass the terminator. Empty text succeeds with no bytes, so the caller checks the
// length.
bool unhex(const char *text, std::vector<unsigned char> &out) {
    out.clear();
    for (const char *p = text; p[0] != 0; p += 2) {
        unsigned v = 0;
        if (p[1] == 0 || sscanf(p, "%2x", &v) != 1) return false;
        out.push_back(static_cast<unsigned char>(v));
    }
    return true;
}

// PBKDF2-HMAC-SHA256 of the password over the salt and the serial number,
// as hexadecimal digits; empty when it cannot be computed.
std::string digest(const std::string &password, const std::vector<unsigned char> &salt, uint16_t serial) {
    std::vector<unsigned char> bound = salt;
    // Low byte first: 0x1234 appends 0x34, then 0x12.
    bound.push_back(static_cast<unsigned char>(serial));
    bound.push_back(static_cast<unsigned char>(serial >> 8));
    unsigned char key[k_digest];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), bound.data(),
                          static_cast<int>(bound.size()), k_rounds, EVP_sha256(), sizeof key, key) != 1)
        return std::string();
    std::string text = hex(key, sizeof key);
    OPENSSL_cleanse(key, sizeof key);
    return text;
}

}  // namespace

// The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both texts.
bool Tq212SamePassword(const std::string &a, const std::string &b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool Tq212PasswordRemembered(cfg_tree_t *config, const std::string &password, uint16_t serial) {
    cfg_iter_t iter;
    if (!cfg_section_first(config, "password", &iter)) return false;
    bool found = false;
    while (cfg_node_t *entry = cfg_section_next_node(config, &iter)) {
        const char *stored = cfg_node_get(entry, "device");
        const char *salt_text = cfg_node_get(entry, "salt");
        std::vector<unsigned char> salt;
        // Entries without a salt of their own are plain digests that open
        // any device: they are not taken.
        if (stored == nullptr || salt_text == nullptr || !unhex(salt_text, salt) || salt.size() != k_salt) continue;
        const std::string computed = digest(password, salt, serial);
        // Every entry is tried, so the time does not tell which matched.
        if (!computed.empty() && Tq212SamePassword(computed, stored)) found = true;
    }
    return found;
}

void Tq212RememberPassword(cfg_tree_t *config, const std::string &password, uint16_t serial, int64_t now) {
    std::vector<unsigned char> salt(k_salt);
    // Without random bytes or a digest nothing is written, and the caller is not told.
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return;
    const std::string text = digest(password, salt, serial);
    if (text.empty()) return;
    char path[64];
    snprintf(path, sizeof path, "password/%lld", static_cast<long long>(now));
    cfg_set(config, path, "device", text.c_str());
    cfg_set(config, path, "salt", hex(salt.data(), salt.size()).c_str());
}
