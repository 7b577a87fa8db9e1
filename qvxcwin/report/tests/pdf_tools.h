// The independent readers of the PDF tests: qpdf and poppler's tools, run
// on files in a test's private folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Runs a command line and gives its standard output; *status gets the exit
// status.
inline std::string RunTool(const std::string &command, int *status = nullptr) {
    std::string out;
    FILE *p = popen((command + " 2>/dev/null").c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int rc = pclose(p);
    if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

inline std::string PdfText(const std::string &pdf) { return RunTool("pdftotext -raw -enc UTF-8 '" + pdf + "' -"); }

// The lines of a text that are not blank.
inline std::vector<std::string> TextLinesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\f')) line.pop_back();
        while (!line.empty() && line.front() == '\f') line.erase(0, 1);
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const Rgb &c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// One page rendered at 72 dpi, so that a pixel is a point: x from the left,
// y from the top of the page.
class PageImage {
public:
    bool Load(const std::string &pdf, int page, const std::string &prefix) {
        const std::string p = std::to_string(page);
        RunTool("pdftoppm -r 72 -f " + p + " -l " + p + " -singlefile '" + pdf + "' '" + prefix + "'");
        std::ifstream in(prefix + ".ppm", std::ios::binary);
        std::string magic;
        int max = 0;
        in >> magic >> m_width >> m_height >> max;
        in.get();
        if (magic != "P6" || max != 255 || m_width <= 0 || m_height <= 0) return false;
        m_pixels.resize(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 3);
        in.read(reinterpret_cast<char *>(m_pixels.data()), static_cast<std::streamsize>(m_pixels.size()));
        return static_cast<bool>(in);
    }
    int width() const { return m_width; }
    int height() const { return m_height; }
    Rgb At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) * 3;
        return {m_pixels[i], m_pixels[i + 1], m_pixels[i + 2]};
    }
    int Count(const Rgb &c) const {
        return CountIf([&c](const Rgb &p) { return p == c; });
    }
    template <class Pred>
    int CountIf(Pred pred) const {
        int n = 0;
        for (int y = 0; y < m_height; y++)
            for (int x = 0; x < m_width; x++) n += pred(At(x, y)) ? 1 : 0;
        return n;
    }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<unsigned char> m_pixels;
};
