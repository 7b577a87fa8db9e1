/*
 * Keeps a short list of 8-byte patterns as one text value in the settings tree. Nothing is cached:
 * Known parses the value at each call, and Remember parses it, appends the new pattern and writes
 * the whole list back. The order in the text is the order of age, oldest first.
 */
#include "qvxcwin/app/ClientKeyChecks.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "qvxcwin/app/ClientConfig.h"

namespace {

constexpr const char *kSection = "options/qdm";
constexpr const char *kKey = "key_checks";

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A group that is not 16 hex digits is skipped.
bool parse(const std::string &text, KeyCheckPatterns::Pattern *out) {
    // The length test also keeps the indexes below within the text, as i = 7 reads characters 14
    // and 15.
    if (text.size() != 16) return false;
    for (size_t i = 0; i < 8; i++) {
        const int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        (*out)[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

}  // namespace

std::vector<KeyCheckPatterns::Pattern> ClientKeyChecks::Known() const {
    std::vector<Pattern> out;
    const char *value = cfg_get(m_config.tree(), kSection, kKey);
    if (value == nullptr) return out;
    std::string text(value);
    size_t at = 0;
    while (at <= text.size() && out.size() < kMost) {
        // For the last group find gives npos, which is cut to the text's size; at then becomes
        // size + 1 and ends the loop.
        const size_t comma = std::min(text.find(',', at), text.size());
        Pattern p{};
        if (parse(text.substr(at, comma - at), &p) && std::find(out.begin(), out.end(), p) == out.end())
            out.push_back(p);
        at = comma + 1;
    }
    return out;
}

void ClientKeyChecks::Remember(const Pattern &pattern) {
    std::vector<Pattern> known = Known();
    // A known pattern keeps its place in the order, and nothing is saved.
    if (std::find(known.begin(), known.end(), pattern) != known.end()) return;
    known.push_back(pattern);
    if (known.size() > kMost) known.erase(known.begin(), known.end() - kMost);
    std::string text;
    for (const Pattern &p : known) {
        if (!text.empty()) text += ',';
        // Each snprintf writes two digits and a terminator, which the next one overwrites; the
        // last terminator takes byte 17.
        char group[17];
        for (size_t i = 0; i < 8; i++) std::snprintf(group + 2 * i, 3, "%02x", p[i]);
        text += group;
    }
    cfg_set(m_config.tree(), kSection, kKey, text.c_str());
    m_config.Save();
}
