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

bool needs_quotes(std::string_view text, char separator) {
    for (char c : text)
        if (c == separator || c == '"' || c == '\n' || c == '\r') return true;
    return false;
}

void append_quoted(std::string &out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

// A cell as a line holds it; LF goes out as CR LF, as the file has always
// been written in text mode.
void append_cell(std::string &out, std::string_view text) {
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
}

class LineWriter {
public:
    LineWriter(ReportFileSeparators separators, ReportFileFormat format)
        : m_separators(separators), m_csv(format == ReportFileFormat::kCsv) {}

    void Headings(std::string &out, const std::vector<std::string> &headings) const {
        for (size_t i = 0; i < headings.size(); i++) {
            if (i > 0) out.push_back(m_separators.list);
            Bare(out, headings[i]);
        }
        out += "\r\n";
    }

    void Row(std::string &out, const std::vector<std::string> &cells) {
        for (size_t i = 0; i < cells.size(); i++) {
            std::string_view text(cells[i]);
            if (text.size() > kCellMax) text = text.substr(0, kCellMax);
            if (m_csv && text.find(',') != std::string_view::npos) {
                m_scratch.assign(text);
                for (char &c : m_scratch)
                    if (c == ',') c = m_separators.decimal;
                text = m_scratch;
            }
            if (i == 0) {
                Bare(out, text);
                continue;
            }
            out.push_back(m_separators.list);
            m_quoted.clear();
            append_quoted(m_quoted, text);
            append_cell(out, m_quoted);
        }
        out += "\r\n";
    }

private:
    void Bare(std::string &out, std::string_view text) const {
        if (!needs_quotes(text, m_separators.list)) {
            append_cell(out, text);
            return;
        }
        std::string quoted;
        append_quoted(quoted, text);
        append_cell(out, quoted);
    }

    ReportFileSeparators m_separators;
    bool m_csv;
    std::string m_scratch;
    std::string m_quoted;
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
