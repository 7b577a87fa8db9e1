#include "qvxcwin/logdata/ReportExport.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

class LineWriter {
public:
    LineWriter(ReportFileSeparators separators, ReportFileFormat format)
        : m_separators(separators), m_csv(format == ReportFileFormat::kCsv) {}

    void Headings(std::string &out, const std::vector<std::string> &headings) const {
        for (size_t i = 0; i < headings.size(); i++) {
            if (i > 0) out.push_back(m_separators.list);
            Cell(out, headings[i], false, false);
        }
        out += "\r\n";
    }

    void Row(std::string &out, const std::vector<std::string> &cells) const {
        for (size_t i = 0; i < cells.size(); i++) {
            std::string_view text(cells[i]);
            if (text.size() > kCellMax) text = text.substr(0, kCellMax);
            if (i > 0) out.push_back(m_separators.list);
            Cell(out, text, i > 0, m_csv);
        }
        out += "\r\n";
    }

private:
    // One cell in one pass: in CSV (with `decimals`) commas become the
    // decimal character; a cell between quotes has its quotes doubled; a
    // bare cell is quoted only when it holds the separator, a quote or a
    // line break; LF goes out as CR LF, as the file has always been
    // written in text mode. In CSV a text a spreadsheet would evaluate gets
    // the apostrophe that makes it text.
    void Cell(std::string &out, std::string_view text, bool quoted, bool decimals) const {
        const char list = m_separators.list;
        const char decimal = m_separators.decimal;
        bool plain = true;
        bool needs_quotes = false;
        for (char c : text) {
            if (c == ',' && decimals) {
                c = decimal;
                plain = false;
            }
            if (c == '"' || c == '\n') plain = false;
            if (c == list || c == '"' || c == '\n' || c == '\r') needs_quotes = true;
        }
        quoted = quoted || needs_quotes;
        if (quoted) out.push_back('"');
        if (m_csv && formula_like(text, decimal)) out.push_back('\'');
        if (plain) {
            out.append(text);
        } else {
            for (char c : text) {
                if (c == ',' && decimals) c = decimal;
                if (c == '"' && quoted) out.push_back('"');
                if (c == '\n') out.push_back('\r');
                out.push_back(c);
            }
        }
        if (quoted) out.push_back('"');
    }

    ReportFileSeparators m_separators;
    bool m_csv;
};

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
    LineWriter writer(separators, format);
    std::string out;
    writer.Headings(out, rows.Headings());
    rows.ForEachRow([&](const std::vector<std::string> &cells) { writer.Row(out, cells); });
    return out;
}

ReportSaveResult SaveReportFile(const std::string &path, ReportRows &rows, ReportFileFormat format,
                                ReportFileSeparators separators) {
    file_atomic_t file;
    if (int rc = file_atomic_begin(&file, path.c_str(), 0); rc != 0) return {1585, rc};
    const int fd = file.fd;

    int rc = 0;
    try {
        LineWriter writer(separators, format);
        std::string buffer;
        buffer.reserve(kFlushBytes + 4096);
        writer.Headings(buffer, rows.Headings());
        rows.ForEachRow([&](const std::vector<std::string> &cells) {
            if (rc != 0) return;
            writer.Row(buffer, cells);
            if (buffer.size() >= kFlushBytes) {
                rc = file_write_all(fd, buffer.data(), buffer.size());
                buffer.clear();
            }
        });
        if (rc == 0) rc = file_write_all(fd, buffer.data(), buffer.size());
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
    std::string out;
    auto line = [&out](const std::vector<std::string> &cells) {
        for (size_t i = 0; i < cells.size(); i++) {
            if (i > 0) out.push_back(';');
            std::string_view text(cells[i]);
            out.append(text.substr(0, kCellMax));
        }
        out += "\r\n";
    };
    line(rows.Headings());
    rows.ForEachRow(line);
    return out;
}
