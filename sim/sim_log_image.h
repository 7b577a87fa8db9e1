// A meter's log memory: pages each in use marked by 0x00 at byte 0; a
// header or sample that does not fit goes on to the next page, and the
// last page wraps to the first. The text-page meters (TQ231, TQ241, TQ251)
// have 256 pages of 256 bytes, the binary-page ones (TQ246, TQ251v2) 2048
// of 1024.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

class SimAsciiLogImage {
public:
    explicit SimAsciiLogImage(uint32_t first_page = 0, uint32_t pages = 256, uint32_t page_size = 256)
        : image_(static_cast<size_t>(pages) * page_size, 0xFF), pages_(pages), page_size_(page_size),
          page_(first_page % pages) {
        image_[Start()] = 0;
    }
    // Goes on to the next page unless n more bytes fit on this one.
    void Room(uint32_t n) {
        if (pos_ + n <= page_size_) return;
        page_ = (page_ + 1) % pages_;
        pos_ = 1;
        image_[Start()] = 0;
    }
    void Put(uint32_t b) { image_[Start() + pos_++] = static_cast<uint8_t>(b); }
    // A block header: its leading bytes, then the start (since 1970) as
    // seconds since 2000 and the interval, high bytes first.
    void Header(std::initializer_list<uint8_t> lead, uint32_t time, uint16_t interval) {
        Room(static_cast<uint32_t>(lead.size()) + 6);
        for (uint8_t b : lead) Put(b);
        const uint32_t t = time - kEpoch2000;
        for (int shift : {24, 16, 8, 0}) Put(t >> shift & 0xFF);
        Put(interval >> 8);
        Put(interval & 0xFF);
    }
    void Header(uint32_t first, uint32_t time, uint16_t interval) {
        Header({static_cast<uint8_t>(first)}, time, interval);
    }
    const std::vector<uint8_t> &Image() const { return image_; }

private:
    static constexpr uint32_t kEpoch2000 = 946684800;
    size_t Start() const { return static_cast<size_t>(page_) * page_size_; }
    std::vector<uint8_t> image_;
    uint32_t pages_, page_size_;
    uint32_t page_, pos_ = 1;
};
