#include "qvxcwin/logdata/ReportExport.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <span>

#include "common/err.h"
#include "common/file.h"

namespace {

constexpr size_t kCellMax = 255;
constexpr size_t kFlushBytes = 1 << 20;

// A text a spreadsheet would evaluate: one that starts with "=", "+", "-"
// or "@" and is not a number (a negative value is one) nor the lone "-" of
// an invalid value.
bool formula_like(std::string_view text, char decimal) {
    if (text.empty()) return false;
    const char first = text[0];
    if (first != '=' && first != '+' && first != '-' && first != '@') return false;
    if (text == "-") return false;
    if (first == '=' || first == '@') return true;
    // A comma counts as the decimal mark too: CSV cells get theirs replaced.
    size_t i = 1, digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') i++, digits++;
    if (i < text.size() && (text[i] == '.' || text[i] == ',' || text[i] == decimal)) {
        i++;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') i++, digits++;
    }
    return digits == 0 || i != text.size();
}

// Sixteen bytes at once, so that a cell is looked at and copied in a few
// steps rather than byte by byte (the bytes of a long export).
using Bytes16 = unsigned char __attribute__((vector_size(16)));
using Words16 = uint64_t __attribute__((vector_size(16)));

// Up to five bytes a text is searched for.
class ByteSet {
public:
    // False when the set has more bytes than it can hold.
    bool Assign(const uint8_t *kinds) {
        int n = 0;
        for (int b = 0; b < 256; b++) {
            if (kinds[b] == 0) continue;
            if (n == kMax) return false;
            m_bytes[n++] = static_cast<unsigned char>(b);
        }
        // The first byte again in the unused places.
        for (int i = n; i < kMax; i++) m_bytes[i] = n > 0 ? m_bytes[0] : 0;
        for (int i = 0; i < kMax; i++) m_all[i] = Bytes16{} + m_bytes[i];
        m_none = n == 0;
        return true;
    }
    // Whether any of the bytes is in the set; the bytes come as two words
    // (zero bytes in the words count as none).
    bool Any(uint64_t low, uint64_t high) const {
        if (m_none) return false;
        const Bytes16 v = reinterpret_cast<Bytes16>(Words16{low, high});
        auto hits = (v == m_all[0]) | (v == m_all[1]) | (v == m_all[2]) | (v == m_all[3]) | (v == m_all[4]);
        const Words16 w = reinterpret_cast<Words16>(hits);
        return (w[0] | w[1]) != 0;
    }

private:
    static constexpr int kMax = 5;
    unsigned char m_bytes[kMax] = {};
    Bytes16 m_all[kMax] = {};
    bool m_none = true;
};

uint64_t load8(const char *p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}
uint32_t load4(const char *p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// Copies text to out unless one of its bytes is in the set: its end, or
// nullptr when a byte was found (nothing or part of it copied then). Every
// byte is read and written within the text's bounds: short texts as two
// overlapping words.
char *copy_plain(char *out, std::string_view text, const ByteSet &set) {
    const char *s = text.data();
    const size_t n = text.size();
    if (n > 16) {
        // Sixteen at a time, the last sixteen overlapping those before.
        for (size_t at = 0;; at += 16) {
            if (at > n - 16) at = n - 16;
            const uint64_t a = load8(s + at), b = load8(s + at + 8);
            if (set.Any(a, b)) return nullptr;
            std::memcpy(out + at, &a, 8);
            std::memcpy(out + at + 8, &b, 8);
            if (at == n - 16) break;
        }
    } else if (n >= 8) {
        const uint64_t a = load8(s), b = load8(s + n - 8);
        if (set.Any(a, b)) return nullptr;
        std::memcpy(out, &a, 8);
        std::memcpy(out + n - 8, &b, 8);
    } else if (n >= 4) {
        const uint32_t a = load4(s), b = load4(s + n - 4);
        if (set.Any(a | uint64_t{b} << 32, 0)) return nullptr;
        std::memcpy(out, &a, 4);
        std::memcpy(out + n - 4, &b, 4);
    } else if (n > 0) {
        const auto at = [s](size_t i) { return uint64_t{static_cast<unsigned char>(s[i])}; };
        if (set.Any(at(0) | at(n / 2) << 8 | at(n - 1) << 16, 0)) return nullptr;
        out[0] = s[0];
        out[n / 2] = s[n / 2];
        out[n - 1] = s[n - 1];
    }
    return out + n;
}

// Bytes on their way out: rows are written through a pointer into room
// made for the longest text they can give, and handed to the sink in
// blocks of about kFlushBytes.
class OutBuffer {
public:
    using Sink = std::function<void(const char *data, size_t size)>;
    explicit OutBuffer(Sink sink) : m_sink(std::move(sink)), m_data(kFlushBytes + 65536) {}

    // Room for at least n more bytes.
    char *Room(size_t n) {
        if (m_size + n > m_data.size()) {
            Flush();
            if (n > m_data.size()) m_data.resize(n);
        }
        return m_data.data() + m_size;
    }
    void Wrote(char *end) {
        m_size = static_cast<size_t>(end - m_data.data());
        if (m_size >= kFlushBytes) Flush();
    }
    void Flush() {
        if (m_size > 0) m_sink(m_data.data(), m_size);
        m_size = 0;
    }

private:
    Sink m_sink;
    std::vector<char> m_data;
    size_t m_size = 0;
};

class LineWriter {
public:
    LineWriter(ReportFileSeparators separators, ReportFileFormat format)
        : m_separators(separators), m_csv(format == ReportFileFormat::kCsv) {
        // In CSV commas become the decimal character: nothing to do for a
        // comma.
        m_replace = m_csv && separators.decimal != ',';
        for (int replace : {0, 1}) {
            uint8_t *kind = m_kind[replace];
            for (char c : {'"', '\n', '\r', separators.list}) kind[static_cast<unsigned char>(c)] |= kQuote;
            for (char c : {'"', '\n'}) kind[static_cast<unsigned char>(c)] |= kEscape;
        }
        if (m_replace) {
            // A comma is what it becomes.
            uint8_t *kind = m_kind[1];
            kind[static_cast<unsigned char>(',')] = kEscape | (kind[static_cast<unsigned char>(separators.decimal)] & kQuote);
        }
        for (int replace : {0, 1}) m_fast[replace] = m_special[replace].Assign(m_kind[replace]);
    }

    template <class Cells>
    void Headings(OutBuffer &out, const Cells &headings) const {
        Line(out, headings, false);
    }
    template <class Cells>
    void Row(OutBuffer &out, const Cells &cells) const {
        Line(out, cells, true);
    }

private:
    enum : uint8_t { kQuote = 1, kEscape = 2 };

    template <class Cells>
    void Line(OutBuffer &out, const Cells &cells, bool row) const {
        size_t room = 2;
        for (const auto &cell : cells) {
            const size_t n = std::string_view(cell).size();
            room += 2 * (row ? std::min(n, kCellMax) : n) + 4;
        }
        char *p = out.Room(room);
        for (size_t i = 0; i < cells.size(); i++) {
            std::string_view text(cells[i]);
            if (row && text.size() > kCellMax) text = text.substr(0, kCellMax);
            if (i > 0) *p++ = m_separators.list;
            p = Cell(p, text, row && i > 0, row && m_replace);
        }
        *p++ = '\r';
        *p++ = '\n';
        out.Wrote(p);
    }

    // One cell: in CSV (with `replace`) commas become the decimal
    // character; a cell between quotes has its quotes doubled; a bare cell
    // is quoted only when it holds the separator, a quote or a line break;
    // LF goes out as CR LF, as the file has always been written in text
    // mode. In CSV a text a spreadsheet would evaluate gets the apostrophe
    // that makes it text. At most 2 n + 3 bytes.
    char *Cell(char *p, std::string_view text, bool quoted, bool replace) const {
        if (m_fast[replace ? 1 : 0]) {
            // Most cells hold no byte that asks for anything: copied as
            // they are, behind the apostrophe when they need one.
            const bool formula = m_csv && !text.empty() && Formula(text);
            char *start = p + (quoted ? 1 : 0) + (formula ? 1 : 0);
            if (char *end = copy_plain(start, text, m_special[replace ? 1 : 0])) {
                if (quoted) *p++ = '"';
                if (formula) *p++ = '\'';
                if (quoted) *end++ = '"';
                return end;
            }
        }
        const uint8_t *kind = m_kind[replace ? 1 : 0];
        uint8_t kinds = 0;
        if (quoted) {
            // Copied while looked at; written again below in the rare case
            // of a byte to change. Cells are short: a loop beats a call.
            *p++ = '"';
            if (m_csv && !text.empty() && Formula(text)) *p++ = '\'';
            char *start = p;
            for (char c : text) {
                kinds |= kind[static_cast<unsigned char>(c)];
                *p++ = c;
            }
            if ((kinds & kEscape) == 0) {
                *p++ = '"';
                return p;
            }
            p = start;
        } else {
            for (char c : text) kinds |= kind[static_cast<unsigned char>(c)];
            quoted = (kinds & kQuote) != 0;
            if (quoted) *p++ = '"';
            if (m_csv && !text.empty() && Formula(text)) *p++ = '\'';
        }
        if ((kinds & kEscape) == 0) {
            for (char c : text) *p++ = c;
        } else {
            for (char c : text) {
                if (c == ',' && replace) c = m_separators.decimal;
                if (c == '"' && quoted) *p++ = '"';
                if (c == '\n') *p++ = '\r';
                *p++ = c;
            }
        }
        if (quoted) *p++ = '"';
        return p;
    }

    bool Formula(std::string_view text) const {
        const char c = text[0];
        return (c == '=' || c == '+' || c == '-' || c == '@') && formula_like(text, m_separators.decimal);
    }

    ReportFileSeparators m_separators;
    bool m_csv;
    bool m_replace = false;
    // What each byte asks of a cell, without and with the comma replaced.
    uint8_t m_kind[2][256] = {};
    // The bytes that ask for anything, when few enough to look for at once.
    ByteSet m_special[2];
    bool m_fast[2] = {};
};

// Writes the headings and the rows; the sink takes the bytes.
void WriteReport(ReportRows &rows, ReportFileSeparators separators, ReportFileFormat format,
                 const OutBuffer::Sink &sink) {
    LineWriter writer(separators, format);
    OutBuffer out(sink);
    writer.Headings(out, rows.Headings());
    rows.ForEachRowCells([&](std::span<const std::string_view> cells) { writer.Row(out, cells); });
    out.Flush();
}

}  // namespace

ReportFileFormat ReportFormatOfPath(std::string_view path) {
    return path.size() >= 5 && path.substr(path.size() - 4) == ".csv" ? ReportFileFormat::kCsv
                                                                       : ReportFileFormat::kText;
}

ReportFileSeparators ReportSeparatorsFor(ReportFileFormat format, char decimal, int list_option) {
    if (format == ReportFileFormat::kText) return {';', '.'};
    char list = list_option == 1 ? ';' : list_option == 2 ? '\t' : decimal == ',' ? ';' : ',';
    return {list, decimal};
}

std::string ReportFileText(ReportRows &rows, ReportFileSeparators separators, ReportFileFormat format) {
    std::string out;
    WriteReport(rows, separators, format, [&out](const char *data, size_t size) { out.append(data, size); });
    return out;
}

ReportSaveResult SaveReportFile(const std::string &path, ReportRows &rows, ReportFileFormat format,
                                ReportFileSeparators separators) {
    file_atomic_t file;
    if (int rc = file_atomic_begin(&file, path.c_str(), 0); rc != 0) return {1585, rc};
    const int fd = file.fd;

    int rc = 0;
    try {
        WriteReport(rows, separators, format, [&rc, fd](const char *data, size_t size) {
            if (rc == 0) rc = file_write_all(fd, data, size);
        });
    } catch (const CLogDataException &e) {
        rc = e.m_code;
    } catch (const std::bad_alloc &) {
        rc = ERR_NOT_ENOUGH_MEMORY;
    }
    if (rc == 0) rc = file_atomic_commit(&file);
    else file_atomic_abort(&file);
    if (rc != 0) return {1149, rc};
    return {};
}

std::string ReportClipboardText(ReportRows &rows) {
    // Lines go straight into the text, not through a buffer copied again.
    std::string out;
    auto line = [&out](const auto &cells) {
        size_t room = 2;
        for (const auto &cell : cells) room += std::min(std::string_view(cell).size(), kCellMax) + 1;
        const size_t at = out.size();
        out.resize(at + room);
        char *p = out.data() + at;
        for (size_t i = 0; i < cells.size(); i++) {
            if (i > 0) *p++ = ';';
            const std::string_view text = std::string_view(cells[i]).substr(0, kCellMax);
            if (!text.empty()) std::memcpy(p, text.data(), text.size());
            p += text.size();
        }
        *p++ = '\r';
        *p++ = '\n';
        out.resize(static_cast<size_t>(p - out.data()));
    };
    line(rows.Headings());
    rows.ForEachRowCells(line);
    return out;
}
