/*
 * Packs a series' points into pages of 256 and reads them back by index, by page or by time.
 * Reserve makes room, appended runs write values straight into the byte buffer while their times
 * gather in m_times, and Seal turns those times into a page once it is full and more points
 * follow. Finish seals the remainder, so it has to run before points are read. Since only the last
 * page may be short, a point's index alone gives its page and the place of its value.
 */
#include "qvxcwin/logdata/GraphPoints.h"

#include <algorithm>
#include <cmath>

void GraphPoints::Clear() {
    m_count = 0;
    m_pending = 0;
    m_rule = nullptr;
    m_inOrder = true;
    m_latest = 0;
    m_lastTime = 0;
    m_valueLo = 0;
    m_valueHi = -1;
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    decltype(m_values)().swap(m_values);
    std::vector<Page>().swap(m_pages);
    std::vector<uint16_t>().swap(m_short);
    std::vector<uint32_t>().swap(m_long);
}

void GraphPoints::Reserve(size_t count, uint32_t width, const ValueRule *rule) {
    Clear();
    m_width = width == 1 || width == 2 ? width : 4;
    m_rule = rule;
    // Inverted infinities let the first valid value set both bounds; Finish turns them into 0 and
    // -1 if none came.
    m_valueLo = INFINITY;
    m_valueHi = -INFINITY;
    m_values.resize(count * m_width);
    m_pages.reserve((count + kPage - 1) / kPage);
}

void GraphPoints::Grow(uint32_t more) {
    // The size of m_values is the room and m_count the points in use. Growth happens before a run
    // is written, because Append keeps a raw pointer into the buffer, so Seal must not resize it.
    m_values.resize(std::max<size_t>(m_values.size() * 2, (m_count + more) * m_width));
}

void GraphPoints::SealTimes(Page &page, uint32_t n, int64_t first, uint32_t *widest_distance) {
    uint32_t widest = 0;
    bool even = true;
    int64_t least_step = INT64_MAX, most_step = 0, latest = first, before = first;
    for (uint32_t k = 1; k < n; k++) {
        const uint32_t d = m_times[k] - m_times[0];
        // Unsigned arithmetic wraps, so evenly falling times also pass and stay kStep.
        even &= d == k * page.step;
        widest = std::max(widest, d);
        const int64_t t = qdm_time(m_times[k]);
        least_step = std::min(least_step, t - before);
        most_step = std::max(most_step, t - before);
        latest = std::max(latest, t);
        before = t;
    }
    if (!even) page.kind = kShort;
    // Equal times keep the order but, like falling ones, make widest_step -1.
    if (least_step < 0) m_inOrder = false;
    page.widest_step = least_step > 0 ? (n > 1 ? most_step : 0) : -1;
    m_latest = std::max(m_latest, latest);
    m_lastTime = before;
    *widest_distance = widest;
}

void GraphPoints::Seal() {
    const uint32_t n = m_pending;
    m_pending = 0;
    if (n == 0) return;
    Page page{m_times[0], n > 1 ? m_times[1] - m_times[0] : 0, 0, kStep, 0, 0, {}, {}};
    // The times: evenly spaced, or how far from the first; rising, and by
    // how much at most; the latest.
    const int64_t first = qdm_time(m_times[0]);
    // The step between two pages is checked for order here but enters neither page's widest_step.
    if (!m_pages.empty() && first < m_lastTime) m_inOrder = false;
    uint32_t widest = 0;
    bool even = true;
    for (uint32_t k = 1; k < n; k++) even &= m_times[k] - m_times[k - 1] == page.step;
    const int64_t step = qdm_time(page.step);
    if (even && step >= 0 && first + int64_t{n - 1} * step <= INT32_MAX) {
        // Evenly rising (or equal) times, the usual logger's page: its
        // steps are all the one step.
        const int64_t last = first + int64_t{n - 1} * step;
        page.widest_step = step > 0 || n == 1 ? step : -1;
        m_latest = std::max(m_latest, last);
        m_lastTime = last;
    } else {
        SealTimes(page, n, first, &widest);
    }
    // Times 100, 160, 200 give distances 0, 60, 100 and stay kShort. A time before the first wraps
    // to a huge distance and so usually ends up here as kLong.
    if (page.kind != kStep && widest > 0xFFFF) page.kind = kLong;
    if (page.kind == kShort) {
        page.at = static_cast<uint32_t>(m_short.size());
        m_short.resize(page.at + n);
        uint16_t *d = m_short.data() + page.at;
        for (uint32_t k = 0; k < n; k++) d[k] = static_cast<uint16_t>(m_times[k] - m_times[0]);
    } else if (page.kind == kLong) {
        page.at = static_cast<uint32_t>(m_long.size());
        m_long.insert(m_long.end(), m_times, m_times + n);
    }
    // The values, a block at a time; a block's bounds as floats rounded
    // outward, so that they hold every value of it.
    const size_t begin = m_pages.size() * kPage;
    // The offset comes from the sealed pages because m_count is raised only after the whole run.
    // 70 points make blocks of 32, 32 and 6; without a rule no block is marked plain.
    for (uint32_t b = 0; m_rule != nullptr && b * kBlock < n; b++) {
        const uint32_t count = std::min(kBlock, n - b * kBlock);
        bool plain = false;
        double lo = 0, hi = 0;
        m_rule->Summarize(m_values.data() + (begin + b * kBlock) * m_width, count, m_width, &plain, &lo, &hi);
        m_valueLo = std::min(m_valueLo, lo);
        m_valueHi = std::max(m_valueHi, hi);
        if (!plain) continue;
        float l = static_cast<float>(lo), h = static_cast<float>(hi);
        // The conversion may round inward: 0.1 becomes about 0.1000000015, so the bound moves down
        // one float.
        if (static_cast<double>(l) > lo) l = std::nextafter(l, -INFINITY);
        if (static_cast<double>(h) < hi) h = std::nextafter(h, INFINITY);
        page.plain |= static_cast<uint8_t>(1u << b);
        page.lo[b] = l;
        page.hi[b] = h;
    }
    m_pages.push_back(page);
}

void GraphPoints::Finish() {
    // Sealing comes first because it still needs the rule.
    Seal();
    m_rule = nullptr;
    if (m_valueLo > m_valueHi) {
        m_valueLo = 0;
        m_valueHi = -1;
    }
    m_values.resize(m_count * m_width);
    m_values.shrink_to_fit();
    m_pages.shrink_to_fit();
    m_short.shrink_to_fit();
    m_long.shrink_to_fit();
}

uint32_t GraphPoints::DecodePage(size_t k, qdm_cell_t *out) const {
    const Page &p = m_pages[k];
    const size_t begin = k << kPageBits;
    // With 300 points, page 1 begins at 256 and holds 44.
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kPage, m_count - begin));
    switch (p.kind) {
    case kStep:
        for (uint32_t i = 0; i < n; i++) out[i].time = p.first + i * p.step;
        break;
    case kShort:
        for (uint32_t i = 0; i < n; i++) out[i].time = p.first + m_short[p.at + i];
        break;
    default:
        for (uint32_t i = 0; i < n; i++) out[i].time = m_long[p.at + i];
        break;
    }
    const uint8_t *v = m_values.data() + begin * m_width;
    switch (m_width) {
    case 1:
        for (uint32_t i = 0; i < n; i++) out[i].value = v[i];
        break;
    case 2:
        for (uint32_t i = 0; i < n; i++) out[i].value = uint32_t{v[2 * i]} | uint32_t{v[2 * i + 1]} << 8;
        break;
    default:
        for (uint32_t i = 0; i < n; i++, v += 4)
            out[i].value = uint32_t{v[0]} | uint32_t{v[1]} << 8 | uint32_t{v[2]} << 16 | uint32_t{v[3]} << 24;
        break;
    }
    return n;
}

// Needs times in order (InOrder). For 10, 20, 20, 30 and t = 20 this gives 1 and UpperBound 3;
// m_count means no such point.
size_t GraphPoints::LowerBound(int64_t t) const {
    size_t lo = 0, hi = m_count;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (Time(mid) < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

size_t GraphPoints::UpperBound(int64_t t) const {
    size_t lo = 0, hi = m_count;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (Time(mid) <= t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Counts capacity, not size, so spare room left by growth shows up.
size_t GraphPoints::MemoryUse() const {
    return m_values.capacity() + m_pages.capacity() * sizeof(Page) + m_short.capacity() * sizeof(uint16_t) +
           m_long.capacity() * sizeof(uint32_t);
}
