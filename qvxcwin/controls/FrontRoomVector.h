// A vector that keeps room before its first element as well as after its
// last: an element inserted at the front moves no other, and the elements
// stay contiguous, so reading one by its index is one addition.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

template <class T>
class FrontRoomVector {
public:
    using iterator = T*;
    using const_iterator = const T*;

    size_t size() const { return m_store.size() - m_front; }
    bool empty() const { return size() == 0; }
    T& operator[](size_t i) { return m_store[m_front + i]; }
    const T& operator[](size_t i) const { return m_store[m_front + i]; }
    iterator begin() { return m_store.data() + m_front; }
    iterator end() { return m_store.data() + m_store.size(); }
    const_iterator begin() const { return m_store.data() + m_front; }
    const_iterator end() const { return m_store.data() + m_store.size(); }

    iterator insert(const_iterator at, T&& value) {
        const size_t index = static_cast<size_t>(at - begin());
        if (index == 0 && !empty()) {
            if (m_front == 0) Grow();
            // The room holds default elements: one is overwritten.
            m_store[m_front - 1] = std::move(value);
            --m_front;
            return begin();
        }
        if (m_store.size() == m_store.capacity()) Grow();
        m_store.insert(m_store.begin() + static_cast<std::ptrdiff_t>(m_front + index), std::move(value));
        return begin() + index;
    }
    void erase(const_iterator at) {
        m_store.erase(m_store.begin() + static_cast<std::ptrdiff_t>(m_front) + (at - begin()));
    }
    void resize(size_t n) { m_store.resize(m_front + n); }
    void clear() {
        m_store.clear();
        m_front = 0;
    }

private:
    // New storage with room for half as many elements again in front and
    // as many again behind, made whenever either side is full: the room
    // in front is there before the first insert at the front needs it,
    // and each element moves a constant number of times on average.
    void Grow() {
        const size_t room = std::max<size_t>(16, size() / 2);
        std::vector<T> grown;
        grown.reserve(room + 2 * size() + 16);
        grown.resize(room);
        for (T& value : *this) grown.push_back(std::move(value));
        m_store.swap(grown);
        m_front = room;
    }

    std::vector<T> m_store;
    size_t m_front = 0;  // elements of m_store before the first: room
};
