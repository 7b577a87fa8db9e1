// Passes over long record series where the database holds their bytes: the
// records reach the caller as runs of whole records, decoded in place, so a
// pass costs one walk over the blocks and no copy of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/err.h"
#include "qvxcwin/logdata/qdm.h"

// A run of whole stored records of Width value bytes: time(i) and value(i)
// decode record i (the value as a cell holds it).
template <int Width>
struct QdmRecordRun {
    static constexpr uint32_t kSize = 4 + Width;
    const uint8_t *data;
    uint32_t count;

    uint32_t size() const { return count; }
    uint32_t time(uint32_t i) const {
        const uint8_t *p = data + i * kSize;
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
    uint32_t value(uint32_t i) const {
        const uint8_t *p = data + i * kSize + 4;
        uint32_t v = 0;
        for (int b = 0; b < Width; b++) v |= uint32_t{p[b]} << (8 * b);
        return v;
    }
};

// Cells in memory as a run.
struct QdmCellRun {
    const qdm_cell_t *cells;
    uint32_t count;

    uint32_t size() const { return count; }
    uint32_t time(uint32_t i) const { return cells[i].time; }
    uint32_t value(uint32_t i) const { return cells[i].value; }
};

namespace qdm_scan_detail {

// Cuts the spans of the database into runs of whole records; a record that
// a block boundary cuts is put together and handed over as a run of one.
template <int Width, class Fn>
struct Runs {
    static constexpr uint32_t kSize = 4 + Width;
    Fn &fn;
    uint8_t part[kSize] = {};
    uint32_t have = 0;

    static int Span(void *context, const uint8_t *data, uint32_t length) {
        auto &self = *static_cast<Runs *>(context);
        if (self.have > 0) {
            const uint32_t take = std::min(length, kSize - self.have);
            std::memcpy(self.part + self.have, data, take);
            self.have += take;
            data += take;
            length -= take;
            if (self.have < kSize) return 0;
            self.have = 0;
            if (int rc = self.fn(QdmRecordRun<Width>{self.part, 1})) return rc;
        }
        const uint32_t n = length / kSize;
        if (n > 0) {
            if (int rc = self.fn(QdmRecordRun<Width>{data, n})) return rc;
        }
        self.have = length - n * kSize;
        std::memcpy(self.part, data + n * kSize, self.have);
        return 0;
    }
};

}  // namespace qdm_scan_detail

// Calls fn(run) for the records [first, first + count) of a record entry of
// at most 4 value bytes, in order, each run a QdmRecordRun of the entry's
// width; fn returns 0 to go on, else the code that ends the pass. The runs
// are valid during the call only, and fn must not use the database. 0, 87
// for a bad range or a wider entry, 13 when the entry's count disagrees
// with its size, or a read's error.
template <class Fn>
int qdm_scan_runs(qdb_t *db, const qdb_entry_t *entry, uint32_t first, uint32_t count, Fn &&fn) {
    if (db == nullptr || entry == nullptr || entry->elem_size < 4 || entry->elem_size > 8)
        return ERR_INVALID_PARAMETER;
    if (!qdb_entry_elements_fit(entry)) return ERR_INVALID_DATA;
    if (uint64_t{first} + count > entry->count) return ERR_INVALID_PARAMETER;
    if (count == 0) return 0;
    auto run = [&](auto runs) {
        return qdb_read_spans(db, entry, first * entry->elem_size, count * entry->elem_size, runs.Span, &runs);
    };
    using F = std::remove_reference_t<Fn>;
    switch (entry->elem_size - 4) {
    case 0:
        return run(qdm_scan_detail::Runs<0, F>{fn});
    case 1:
        return run(qdm_scan_detail::Runs<1, F>{fn});
    case 2:
        return run(qdm_scan_detail::Runs<2, F>{fn});
    case 3:
        return run(qdm_scan_detail::Runs<3, F>{fn});
    default:
        return run(qdm_scan_detail::Runs<4, F>{fn});
    }
}
