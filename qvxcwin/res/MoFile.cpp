#include "qvxcwin/res/MoFile.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/conv.h"

namespace {

constexpr uint32_t k_magic = 0x950412de;
constexpr size_t k_header = 28;
// Far deeper than any language's formula; the toolkit parses, evaluates
// and frees the formula by recursion, so a deep one would end its stack.
constexpr int k_deepest_formula = 64;

uint32_t read32(const unsigned char *p, bool big_endian) {
    return big_endian ? conv_get_u32_be(p) : conv_get_u32_le(p);
}

struct Catalogue {
    const unsigned char *data;
    size_t size;
    bool big_endian;

    // Entry i of the table at offset: the string's first byte, or nullptr
    // when it does not lie inside the file followed by its NUL.
    const char *string_at(uint32_t table, uint32_t i, uint32_t *length = nullptr) const {
        const unsigned char *entry = data + table + size_t(i) * 8;
        const uint64_t n = read32(entry, big_endian), at = read32(entry + 4, big_endian);
        if (at + n >= size || data[at + n] != 0) return nullptr;
        if (length != nullptr) *length = uint32_t(n);
        return reinterpret_cast<const char *>(data + at);
    }

    // A table of count entries, never fewer than one: the toolkit reads
    // entry 0 of both tables for the header even when the count is 0.
    bool table_is_sound(uint32_t offset, uint32_t count) const {
        if (count == 0) count = 1;
        if (offset % 4 != 0 || uint64_t(offset) + uint64_t(count) * 8 > size) return false;
        for (uint32_t i = 0; i < count; i++)
            if (string_at(offset, i) == nullptr) return false;
        return true;
    }
};

// The toolkit's reading of a "Plural-Forms:" line, token by token, with
// the limits the toolkit lacks: a number must fit its int, the formula's
// nesting is bounded.
class PluralForms {
public:
    explicit PluralForms(std::string_view line) : m_text(line) { next(); }

    // nplurals=NUMBER; plural=EXPRESSION; and nothing else.
    bool parse() {
        if (!take(Token::Nplurals) || !take(Token::Assign) || !take(Token::Number) || !take(Token::Semicolon) ||
            !take(Token::Plural) || !take(Token::Assign))
            return false;
        return expression(0) && take(Token::Semicolon) && m_token == Token::End;
    }

private:
    enum class Token {
        Error, End, Number, N, Plural, Nplurals, Equal, Assign, Greater, GreaterOrEqual, Less, LessOrEqual,
        Remainder, NotEqual, And, Or, Question, Colon, Semicolon, Open, Close
    };

    bool take(Token token) {
        if (m_token != token) return false;
        next();
        return true;
    }

    bool take_any(std::initializer_list<Token> tokens) {
        for (Token token : tokens)
            if (take(token)) return true;
        return false;
    }

    void next() {
        // The toolkit skips what isspace() takes, in the C locale here: a
        // locale that takes more only makes the toolkit refuse a line.
        constexpr std::string_view k_spaces = " \t\n\v\f\r";
        while (m_at < m_text.size() && k_spaces.find(m_text[m_at]) != std::string_view::npos) m_at++;
        if (m_at == m_text.size()) {
            m_token = Token::End;
            return;
        }
        const char c = m_text[m_at];
        const auto is_digit = [](char d) { return d >= '0' && d <= '9'; };
        const auto is_alpha = [](char a) { return (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z'); };
        if (is_digit(c)) {
            int64_t value = 0;
            while (m_at < m_text.size() && is_digit(m_text[m_at])) {
                value = value * 10 + (m_text[m_at++] - '0');
                // The toolkit's int would overflow.
                if (value > INT_MAX) {
                    m_token = Token::Error;
                    return;
                }
            }
            m_token = Token::Number;
            return;
        }
        if (is_alpha(c)) {
            const size_t begin = m_at++;
            while (m_at < m_text.size() && (is_alpha(m_text[m_at]) || is_digit(m_text[m_at]))) m_at++;
            const std::string_view word = m_text.substr(begin, m_at - begin);
            m_token = word == "n" ? Token::N : word == "plural" ? Token::Plural
                                           : word == "nplurals" ? Token::Nplurals
                                                                : Token::Error;
            return;
        }
        static constexpr struct {
            std::string_view text;
            Token token;
        } k_symbols[] = {{"==", Token::Equal},    {"=", Token::Assign},   {">=", Token::GreaterOrEqual},
                         {">", Token::Greater},   {"<=", Token::LessOrEqual}, {"<", Token::Less},
                         {"%", Token::Remainder}, {"!=", Token::NotEqual}, {"&&", Token::And},
                         {"||", Token::Or},       {"?", Token::Question}, {":", Token::Colon},
                         {";", Token::Semicolon}, {"(", Token::Open},     {")", Token::Close}};
        for (const auto &symbol : k_symbols)
            if (m_text.substr(m_at, symbol.text.size()) == symbol.text) {
                m_at += symbol.text.size();
                m_token = symbol.token;
                return;
            }
        m_token = Token::Error;
    }

    // The toolkit's grammar, one function per level; depth counts the
    // parentheses and the links of "||", "&&" and "?:" chains around a
    // term, each of which the toolkit nests.
    bool expression(int depth) {
        if (depth > k_deepest_formula || !logical_or(depth)) return false;
        if (!take(Token::Question)) return true;
        return expression(depth + 1) && take(Token::Colon) && expression(depth + 1);
    }

    bool logical_or(int depth) {
        if (depth > k_deepest_formula || !logical_and(depth)) return false;
        return !take(Token::Or) || logical_or(depth + 1);
    }

    bool logical_and(int depth) {
        if (depth > k_deepest_formula || !equality(depth)) return false;
        return !take(Token::And) || logical_and(depth + 1);
    }

    bool equality(int depth) {
        if (!relational(depth)) return false;
        return !take_any({Token::Equal, Token::NotEqual}) || relational(depth);
    }

    bool relational(int depth) {
        if (!remainder(depth)) return false;
        return !take_any({Token::Greater, Token::Less, Token::GreaterOrEqual, Token::LessOrEqual}) ||
               remainder(depth);
    }

    bool remainder(int depth) {
        if (!operand(depth)) return false;
        return !take(Token::Remainder) || operand(depth);
    }

    bool operand(int depth) {
        if (take_any({Token::N, Token::Number})) return true;
        return take(Token::Open) && expression(depth + 1) && take(Token::Close);
    }

    std::string_view m_text;
    size_t m_at = 0;
    Token m_token = Token::Error;
};

// The header (the translation of the empty original) as the toolkit reads
// it: up to its first NUL, the first "Plural-Forms:" to the end of its line.
bool header_is_sound(const char *header) {
    const char *plurals = strstr(header, "Plural-Forms:");
    if (plurals == nullptr) return true;
    plurals += strlen("Plural-Forms:");
    const char *end = strchr(plurals, '\n');
    return end != nullptr && PluralForms(std::string_view(plurals, size_t(end - plurals))).parse();
}

}  // namespace

bool IsSoundMoFile(const unsigned char *data, size_t size) {
    // The toolkit takes only a file longer than the header.
    if (data == nullptr || size <= k_header) return false;
    bool big_endian;
    if (read32(data, false) == k_magic) big_endian = false;
    else if (read32(data, true) == k_magic) big_endian = true;
    else return false;
    const Catalogue catalogue{data, size, big_endian};
    // Major revisions 0 and 1 share the layout read here.
    if (read32(data + 4, big_endian) >> 16 > 1) return false;
    const uint32_t count = read32(data + 8, big_endian);
    const uint32_t originals = read32(data + 12, big_endian), translations = read32(data + 16, big_endian);
    const uint32_t hash_size = read32(data + 20, big_endian), hash_at = read32(data + 24, big_endian);
    if (hash_size != 0 && uint64_t(hash_at) + uint64_t(hash_size) * 4 > size) return false;
    if (!catalogue.table_is_sound(originals, count) || !catalogue.table_is_sound(translations, count)) return false;
    // Entry 0 is the header: without it the toolkit keeps no plural
    // formula and a plural look-up would call through a null pointer.
    uint32_t length = 0;
    catalogue.string_at(originals, 0, &length);
    return length == 0 && header_is_sound(catalogue.string_at(translations, 0));
}
