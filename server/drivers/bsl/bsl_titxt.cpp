#include "server/drivers/bsl/bsl_titxt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/err.h"

namespace {

constexpr long kFileLimit = 4 * 1024 * 1024;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int bsl_titxt_parse(const char *text, size_t length, std::vector<bsl_block_t> *blocks) {
    blocks->clear();
    bool ended = false;
    size_t i = 0;
    while (i < length && !ended) {
        char c = text[i];
        if (space(c)) {
            ++i;
        } else if (c == 'q' || c == 'Q') {
            ended = true;
            ++i;
        } else if (c == '@') {
            ++i;
            uint32_t address = 0;
            size_t digits = 0;
            while (i < length && hex_digit(text[i]) >= 0) {
                address = address * 16 + static_cast<uint32_t>(hex_digit(text[i++]));
                if (++digits > 6 || address >= BSL_ADDRESS_LIMIT) return ERR_INVALID_DATA;
            }
            if (digits == 0) return ERR_INVALID_DATA;
            blocks->push_back({address, {}});
        } else {
            int high = hex_digit(c);
            int low = i + 1 < length ? hex_digit(text[i + 1]) : -1;
            if (high < 0 || low < 0 || blocks->empty()) return ERR_INVALID_DATA;
            if (i + 2 < length && !space(text[i + 2])) return ERR_INVALID_DATA;
            bsl_block_t &b = blocks->back();
            if (b.address + b.data.size() >= BSL_ADDRESS_LIMIT) return ERR_INVALID_DATA;
            b.data.push_back(static_cast<uint8_t>(high * 16 + low));
            i += 2;
        }
    }
    if (!ended) return ERR_INVALID_DATA;
    blocks->erase(std::remove_if(blocks->begin(), blocks->end(),
                                 [](const bsl_block_t &b) { return b.data.empty(); }),
                  blocks->end());
    std::stable_sort(blocks->begin(), blocks->end(),
                     [](const bsl_block_t &a, const bsl_block_t &b) { return a.address < b.address; });
    for (size_t k = 1; k < blocks->size(); ++k) {
        const bsl_block_t &prev = (*blocks)[k - 1];
        if (prev.address + prev.data.size() > (*blocks)[k].address) return ERR_INVALID_DATA;
    }
    return 0;
}

int bsl_titxt_read_file(const char *path, std::vector<bsl_block_t> *blocks) {
    blocks->clear();
    if (path == nullptr || *path == '\0') return ERR_INVALID_PARAMETER;
    // Non-blocking, so that a pipe does not hang the open; only a regular
    // file is read: not a device, a pipe or a folder.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ERR_FILE_NOT_FOUND : err_from_errno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kFileLimit) {
        close(fd);
        return ERR_INVALID_DATA;
    }
    std::vector<char> text(static_cast<size_t>(st.st_size));
    size_t n = 0;
    while (n < text.size()) {
        ssize_t got = read(fd, text.data() + n, text.size() - n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        n += static_cast<size_t>(got);
    }
    close(fd);
    if (n != text.size()) return ERR_INVALID_DATA;
    return bsl_titxt_parse(text.data(), text.size(), blocks);
}
