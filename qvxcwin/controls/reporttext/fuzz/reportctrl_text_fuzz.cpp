// The report control's readers of outside text and its text orders. The
// first byte picks what the rest is for:
// 0: a saved column layout: refused, or a layout of three columns with each
//    shown column once;
// 1: the cell text form: decoded cells encode back to a text that decodes
//    alike;
// 2: a text and a wildcard pattern: the match agrees with a plain table
//    of every prefix pair;
// 3: three texts: the natural order is antisymmetric, transitive and says
//    equal only of equal texts;
// 4: cells of an item line: as many separators as cell boundaries, the
//    line ends with CR LF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/cstr.h"
#include "qvxcwin/controls/reporttext/ReportCellText.h"
#include "qvxcwin/controls/reporttext/ReportItemLine.h"
#include "qvxcwin/controls/reporttext/ReportLayoutText.h"
#include "qvxcwin/controls/reporttext/ReportWildcard.h"

namespace {

std::wstring Wide(const uint8_t* data, size_t size) {
    std::wstring s;
    for (size_t i = 0; i < size; ++i) s += static_cast<wchar_t>(data[i]);
    return s;
}

std::vector<std::wstring> Split(const std::wstring& s, wchar_t at) {
    std::vector<std::wstring> parts(1);
    for (wchar_t c : s) {
        if (c == at) parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}

bool MatchTable(const std::wstring& text, const std::wstring& pattern) {
    // m[i][j]: the first i characters of the text match the first j of the
    // pattern.
    const size_t n = text.length();
    const size_t k = pattern.length();
    std::vector<std::vector<char>> m(n + 1, std::vector<char>(k + 1, 0));
    m[0][0] = 1;
    for (size_t j = 1; j <= k; ++j) m[0][j] = pattern[j - 1] == L'*' && m[0][j - 1];
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= k; ++j) {
            const wchar_t p = pattern[j - 1];
            if (p == L'*') m[i][j] = m[i - 1][j] || m[i][j - 1];
            else m[i][j] = (p == L'?' || p == text[i - 1]) && m[i - 1][j - 1];
        }
    }
    return m[n][k];
}

int Sign(int v) { return (v > 0) - (v < 0); }

void Layout(const std::wstring& text) {
    ReportLayout layout;
    if (!ParseReportLayout(text, 3, layout)) return;
    if (layout.widths.size() != 3 || layout.shown.empty() || layout.shown.size() > 3) abort();
    bool seen[3] = {};
    for (int c : layout.shown) {
        if (c < 0 || c > 2 || seen[c]) abort();
        seen[c] = true;
    }
    for (int w : layout.widths)
        if (w < 0 || w > 0x7FFF) abort();
}

void Cells(const std::wstring& text, uint8_t mode) {
    const wchar_t separator = (mode >> 3) % 2 ? L';' : L'|';
    std::vector<ReportCellFields> cells;
    if (ReportCellText::DecodeAll(text, separator, cells)) {
        std::vector<ReportCellFields> again;
        if (!ReportCellText::DecodeAll(ReportCellText::EncodeAll(cells, separator), separator, again)) abort();
        if (again != cells) abort();
    }
    ReportCellFields one;
    ReportCellText::Decode(text, mode >> 4, separator, one, mode);
}

void Wildcard(const std::wstring& input) {
    const std::vector<std::wstring> parts = Split(input, L'\0');
    if (parts.size() < 2 || parts[0].length() > 64 || parts[1].length() > 64) return;
    if (ReportMatchWildcard(parts[0], parts[1]) != MatchTable(parts[0], parts[1])) abort();
}

void Natural(const uint8_t* data, size_t size) {
    std::vector<std::string> t(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            if (t.size() == 3) break;
            t.emplace_back();
        } else {
            t.back() += static_cast<char>(data[i]);
        }
    }
    while (t.size() < 3) t.emplace_back();
    static const char* const kPrefixes[] = {"alarm/", nullptr};
    auto cmp = [](const std::string& a, const std::string& b) {
        return Sign(cstr_compare_natural(a.c_str(), b.c_str(), kPrefixes));
    };
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (cmp(t[i], t[j]) != -cmp(t[j], t[i])) abort();
            if ((cmp(t[i], t[j]) == 0) != (t[i] == t[j])) abort();
            for (int k = 0; k < 3; ++k)
                if (cmp(t[i], t[j]) < 0 && cmp(t[j], t[k]) < 0 && cmp(t[i], t[k]) >= 0) abort();
        }
    }
}

void Line(const std::wstring& input, uint8_t mode) {
    const wchar_t separator = (mode >> 3) % 2 ? L';' : L'\t';
    const std::vector<std::wstring> texts = Split(input, L'\1');
    std::vector<ReportLineCell> cells;
    for (size_t i = 0; i < texts.size(); ++i) {
        ReportLineCell cell;
        cell.text = texts[i];
        cell.image = i % 3 == 1 ? static_cast<int>(i) : -1;
        cell.check = i % 2 == 1 ? 1 : -1;
        cells.push_back(cell);
    }
    const std::wstring prefix = ReportTreeLinePrefix(L"  ", mode >> 4, mode & 0x80);
    std::wstring line;
    AppendReportItemLine(line, cells, separator, prefix);
    if (line.compare(0, prefix.length(), prefix) != 0) abort();
    if (line.length() < 2 || line.compare(line.length() - 2, 2, L"\r\n") != 0) abort();
    size_t separators = 0;
    for (size_t i = prefix.length(); i < line.length(); ++i) separators += line[i] == separator;
    if (separators != cells.size() - 1) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::wstring text = Wide(data + 1, size - 1);
    switch (mode % 8) {
    case 0: Layout(text); break;
    case 1: Cells(text, mode); break;
    case 2: Wildcard(text); break;
    case 3: Natural(data + 1, size - 1); break;
    case 4: Line(text, mode); break;
    default: break;
    }
    return 0;
}
