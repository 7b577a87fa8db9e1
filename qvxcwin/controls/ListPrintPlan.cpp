#include "qvxcwin/controls/ListPrintPlan.h"

#include <algorithm>

#include <wx/tokenzr.h>

int ListPrintFontHeight(int dpi) { return static_cast<int>(dpi * 2.3 / 25.4); }

std::vector<ListPrintPage> PlanListPrint(const ListPrintSource &source, int first, int width, int height, int dpi) {
    std::vector<ListPrintPage> pages;
    const int n = static_cast<int>(source.widths.size());
    const int m = dpi / 3;
    const int line = dpi / 5;
    first = std::max(first, 0);
    // A list wider than the page (a wide window) shrinks to fit between the
    // margins, but no column narrower than its widest text and a gap.
    double fit = 1;
    if (!source.text_widths.empty() && first < n) {
        long total = 0;
        for (int c = first; c < n; c++) total += source.widths[c];
        const double natural = total * dpi / 120.0;
        const int room = width - 2 * m;
        if (natural > room && room > 0) {
            fit = room / natural;
            for (int c = first; c < n && c < static_cast<int>(source.text_widths.size()); c++)
                if (source.widths[c] > 0)
                    fit = std::max(fit, (source.text_widths[c] + dpi / 10) / (source.widths[c] * dpi / 120.0));
            fit = std::min(fit, 1.0);
        }
    }
    auto scaled = [dpi, fit](long pixels) { return static_cast<int>(pixels * dpi * fit / 120); };
    while (first < n) {
        // The columns that fit the page width, at least one so that
        // printing always moves on.
        int end = first + 1;
        long sum = source.widths[first];
        while (end < n && m + scaled(sum + source.widths[end]) <= width) sum += source.widths[end++];
        std::vector<int> x(end - first + 1);
        x[0] = m;
        long running = 0;
        for (int c = first; c < end; c++) {
            running += source.widths[c];
            x[c - first + 1] = m + scaled(running);
        }
        auto cell_x = [&](int c) { return x[c - first]; };
        // A line after each column but the list's last.
        auto separators = [&](ListPrintPage &page, int y1, int y2) {
            for (int c = first; c < end; c++)
                if (c != n - 1) page.lines.push_back({x[c - first + 1] - dpi / 20, y1, x[c - first + 1] - dpi / 20, y2});
        };

        pages.emplace_back();
        // A header of several lines (a data set's title) takes a line each;
        // the titles and rows move down by the lines it adds.
        wxString text = source.header;
        text.Replace("\r\n", "\n");
        const wxArrayString header = wxStringTokenize(text, "\n", wxTOKEN_RET_EMPTY_ALL);
        const int extra = std::max(0, static_cast<int>(header.size()) - 1);
        for (size_t i = 0; i < header.size(); i++)
            pages.back().texts.push_back({m, m + static_cast<int>(i) * line, header[i]});
        const int title_y = (2 + extra) * line + m;
        for (int c = first; c < end; c++)
            pages.back().texts.push_back({cell_x(c), title_y, c < static_cast<int>(source.titles.size()) ? source.titles[c] : wxString()});
        separators(pages.back(), title_y, (3 + extra) * line + m);
        pages.back().lines.push_back(
            {m, m + (3 + extra) * line - dpi / 20, m + scaled(sum), m + (3 + extra) * line - dpi / 20});

        int top = 0;
        int l = 3 + extra;
        for (const std::vector<wxString> &row : source.rows) {
            if (height < (l - top + 1) * line + m) {
                pages.emplace_back();
                top = l;
            }
            const int y = (l - top) * line + m;
            for (int c = first; c < end; c++)
                pages.back().texts.push_back({cell_x(c), y, c < static_cast<int>(row.size()) ? row[c] : wxString()});
            separators(pages.back(), y, (l - top + 1) * line + m);
            l++;
        }
        first = end;
    }
    return pages;
}
