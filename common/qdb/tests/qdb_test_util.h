// Small fixtures shared by the qdb tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    std::string file(const char *name) const;
};

std::vector<uint8_t> read_file_bytes(const std::string &path);
void write_file_bytes(const std::string &path, const std::vector<uint8_t> &bytes);
uint64_t file_length(const std::string &path);
// Reproducible bytes that differ for every seed.
std::vector<uint8_t> pattern_bytes(size_t n, uint32_t seed);
