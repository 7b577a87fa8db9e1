// Lists of records that are marshalled field by field: a 32-bit count, then
// every element's own encoding of wire_size bytes, in list order.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "common/bbuf.h"
#include "common/err.h"
#include "common/list.h"
#include "common/marshal.h"

// Mode 0 answers 4 + count x wire_size. Reading checks the count against
// the bytes left before it frees or allocates anything, then frees the
// list's nodes (an owning list its elements too) and appends count new
// zero-filled elements, each read by fn; 8 when memory runs out (the
// elements made so far stay in the list for its owner to free).
template <typename T>
int marshal_element_list(bbuf_t *s, marshal_mode_t mode, list_t *list, uint32_t wire_size,
                         int (*fn)(bbuf_t *, marshal_mode_t, T *))
{
    if (mode == MARSHAL_SIZE) {
        uint64_t size = 4 + uint64_t{list_count(list)} * wire_size;
        return size > INT32_MAX ? INT32_MAX : static_cast<int>(size);
    }
    if (mode != MARSHAL_WRITE && mode != MARSHAL_READ)
        return 0;
    if (bbuf_error(s))
        return bbuf_error(s);
    if (mode == MARSHAL_WRITE) {
        uint32_t count = list_count(list);
        marshal_u32(s, mode, &count);
        list_node_t *cursor = list_begin(list);
        while (cursor && !bbuf_error(s)) {
            T *element = static_cast<T *>(list_next_data(list, &cursor));
            if (!element)
                return bbuf_fail(s, ERR_INTERNAL);
            fn(s, mode, element);
        }
        return bbuf_error(s);
    }
    uint32_t count = 0;
    if (marshal_u32(s, mode, &count))
        return bbuf_error(s);
    if (uint64_t{count} * wire_size > bbuf_left(s))
        return bbuf_fail(s, ERR_INVALID_DATA);
    list_free_nodes(list);
    for (uint32_t i = 0; i < count && !bbuf_error(s); i++) {
        T *element = static_cast<T *>(std::calloc(1, sizeof(T)));
        if (!element)
            return bbuf_fail(s, ERR_NOT_ENOUGH_MEMORY);
        if (!list_append(list, element)) {
            std::free(element);
            return bbuf_fail(s, ERR_NOT_ENOUGH_MEMORY);
        }
        fn(s, mode, element);
    }
    return bbuf_error(s);
}
