// A graph series' points in a compact form, loaded from the data set in
// one pass: the values in the channel's own width (1, 2 or 4 bytes), the
// times by pages of 256 points, each page a first time and a step when its
// times are evenly spaced (nothing per point), else 16-bit distances from
// its first time when they fit, else the times themselves. A logger's
// series of 16-bit values at a fixed interval takes 2 bytes a point and
// the pages' summaries below half a byte, under half of what the data set
// holds of it.
//
// Each page also keeps what lets a draw pass over a block of 32 of its
// points at once, and what the graph asks of all points: whether its times
// rise and by how much at most, their latest, and per block whether all
// values are valid and their range.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "qvxcwin/logdata/qdm.h"

class GraphPoints {
    // Bytes that a resize leaves as they are: the values are written once,
    // not zeroed first.
    template <class T>
    struct Uninitialized : std::allocator<T> {
        using value_type = T;
        Uninitialized() = default;
        template <class U>
        Uninitialized(const Uninitialized<U> &) {}
        template <class U>
        void construct(U *p) noexcept {
            ::new (static_cast<void *>(p)) U;
        }
        template <class U, class... A>
        void construct(U *p, A &&...a) {
            ::new (static_cast<void *>(p)) U(std::forward<A>(a)...);
        }
    };

public:
    static constexpr uint32_t kPageBits = 8;
    static constexpr uint32_t kPage = 1u << kPageBits;
    static constexpr uint32_t kBlock = 32;
    static constexpr uint32_t kBlocks = kPage / kBlock;

    // What the values of a page are to the graph: whether each is valid and
    // its decoded value.
    class ValueRule {
    public:
        virtual ~ValueRule() = default;
        // Over n values of the given width (little-endian): whether all are
        // valid and none decodes to NaN, and the least and greatest decoded
        // valid value (lo > hi when none is).
        virtual void Summarize(const uint8_t *values, uint32_t n, uint32_t width, bool *plain, double *lo,
                               double *hi) const = 0;
    };

    // Value bytes per point for a channel of the given value size (3 is
    // kept in 4).
    static uint32_t WidthFor(int value_size) { return value_size <= 1 ? 1 : value_size == 2 ? 2 : 4; }

    void Clear();
    // Starts over with room for count points of the given width (bytes of
    // a value: 1, 2 or 4), whose values the rule judges (it is used until
    // Finish). More points than count may be appended.
    void Reserve(size_t count, uint32_t width, const ValueRule *rule);
    // Appends a run of points (size(), time(i) the stored time, value(i)).
    template <class Run>
    void AppendRun(const Run &run) {
        const uint32_t n = run.size();
        if (m_values.size() < (m_count + n) * m_width) Grow(n);
        switch (m_width) {
        case 1:
            Append<1>(run, n);
            break;
        case 2:
            Append<2>(run, n);
            break;
        default:
            Append<4>(run, n);
            break;
        }
        m_count += n;
    }
    // Ends the appending; the points are read after it.
    void Finish();

    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    uint32_t Width() const { return m_width; }
    // The stored time (qdm_time gives its meaning) and value of point i.
    uint32_t RawTime(size_t i) const {
        const Page &p = m_pages[i >> kPageBits];
        const uint32_t k = static_cast<uint32_t>(i & (kPage - 1));
        switch (p.kind) {
        case kStep:
            return p.first + k * p.step;
        case kShort:
            return p.first + m_short[p.at + k];
        default:
            return m_long[p.at + k];
        }
    }
    int64_t Time(size_t i) const { return qdm_time(RawTime(i)); }
    uint32_t Value(size_t i) const {
        switch (m_width) {
        case 1:
            return m_values[i];
        case 2:
            return uint32_t{m_values[2 * i]} | uint32_t{m_values[2 * i + 1]} << 8;
        default: {
            const uint8_t *v = &m_values[4 * i];
            return uint32_t{v[0]} | uint32_t{v[1]} << 8 | uint32_t{v[2]} << 16 | uint32_t{v[3]} << 24;
        }
        }
    }
    qdm_cell_t Cell(size_t i) const { return {RawTime(i), Value(i)}; }

    // Whether no time is earlier than the one before, the latest time (0
    // when none is later than 0), and the least and greatest decoded valid
    // value (lo > hi when there is none).
    bool InOrder() const { return m_inOrder; }
    int64_t LatestTime() const { return m_latest; }
    double ValueLow() const { return m_valueLo; }
    double ValueHigh() const { return m_valueHi; }

    // Pages: points [k * kPage, (k + 1) * kPage), the last one shorter.
    size_t Pages() const { return m_pages.size(); }
    // The cells of page k into out (kPage cells); how many.
    uint32_t DecodePage(size_t k, qdm_cell_t *out) const;
    // Blocks: points [k * kBlock, (k + 1) * kBlock).
    struct BlockSummary {
        // The largest step from one time to the next in the block's page,
        // -1 unless every time there is later than the one before.
        int64_t widest_step;
        // Every value of the block valid, none NaN; then all its decoded
        // values lie within [lo, hi].
        bool plain;
        double lo, hi;
    };
    BlockSummary Summary(size_t k) const {
        const Page &p = m_pages[k / kBlocks];
        const uint32_t b = static_cast<uint32_t>(k % kBlocks);
        return {p.widest_step, ((p.plain >> b) & 1) != 0, p.lo[b], p.hi[b]};
    }

    // The first point whose time is not before t (not after t), as
    // std::lower_bound (upper_bound) over points in time order.
    size_t LowerBound(int64_t t) const;
    size_t UpperBound(int64_t t) const;

    // Bytes held beyond the object.
    size_t MemoryUse() const;

private:
    enum : uint8_t { kStep = 0, kShort = 1, kLong = 2 };
    struct Page {
        uint32_t first;
        uint32_t step;
        uint32_t at;  // where its distances or times begin
        uint8_t kind;
        uint8_t plain;  // a bit per block
        int64_t widest_step;
        // Per block: bounds of its values, outward from the decoded ones.
        float lo[kBlocks];
        float hi[kBlocks];
    };

    void Grow(uint32_t more);
    // Appends n points of W value bytes, a page's part at a time (in
    // locals: the stores through bytes would make the compiler reload
    // the members).
    template <uint32_t W, class Run>
    void Append(const Run &run, uint32_t n) {
        uint8_t *v = m_values.data() + m_count * W;
        uint32_t pending = m_pending;
        for (uint32_t i = 0; i < n;) {
            if (pending == kPage) {
                Seal();
                pending = 0;
            }
            const uint32_t take = std::min(n - i, kPage - pending);
            uint32_t *times = m_times + pending;
            for (uint32_t k = 0; k < take; k++, i++, v += W) {
                times[k] = run.time(i);
                const uint32_t value = run.value(i);
                for (uint32_t b = 0; b < W; b++) v[b] = static_cast<uint8_t>(value >> (8 * b));
            }
            pending += take;
            m_pending = pending;
        }
    }
    // The pending times and their values become a page.
    void Seal();
    // The n pending times of a page that are not evenly rising: its kind,
    // widest step and how far its last time lies from its first; the
    // order and latest time of all. Reductions without branches, which
    // the compiler keeps in registers.
    void SealTimes(Page &page, uint32_t n, int64_t first, uint32_t *widest_distance);

    size_t m_count = 0;
    uint32_t m_width = 2;
    const ValueRule *m_rule = nullptr;
    std::vector<uint8_t, Uninitialized<uint8_t>> m_values;
    std::vector<Page> m_pages;
    std::vector<uint16_t> m_short;
    std::vector<uint32_t> m_long;
    bool m_inOrder = true;
    int64_t m_latest = 0;
    int64_t m_lastTime = 0;  // of the pages sealed so far
    double m_valueLo = 0, m_valueHi = -1;
    // The times of the page being filled.
    uint32_t m_times[kPage] = {};
    uint32_t m_pending = 0;
};
