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
