// The list of codes or input bytes the host loop hands around: a vector,
// or, where the program has no heap (DOS), an array of fixed capacity.
#pragma once

#include <cstdint>

#ifndef QDOC_CODE_LIST_CAPACITY
#include <vector>
#endif

namespace console {

#ifndef QDOC_CODE_LIST_CAPACITY
using CodeList = std::vector<std::uint8_t>;
#else
// The few vector operations the host loop and its hosts use. What does not
// fit is dropped: no read ever asks for more than the code queue can take,
// and the capacity is that queue's.
class CodeList {
public:
    static constexpr unsigned CAPACITY = QDOC_CODE_LIST_CAPACITY;
    using value_type = std::uint8_t;
    using iterator = std::uint8_t*;
    using const_iterator = const std::uint8_t*;

    bool empty() const { return size_ == 0; }
    unsigned size() const { return size_; }
    void clear() { size_ = 0; }
    void push_back(std::uint8_t c) {
        if (size_ < CAPACITY) items_[size_++] = c;
    }
    template <class It>
    void insert(iterator at, It first, It last) {  // at the end only
        (void)at;
        for (; first != last; ++first) push_back(*first);
    }
    template <class It>
    void assign(It first, It last) {
        clear();
        insert(end(), first, last);
    }
    std::uint8_t operator[](unsigned i) const { return items_[i]; }
    iterator begin() { return items_; }
    iterator end() { return items_ + size_; }
    const_iterator begin() const { return items_; }
    const_iterator end() const { return items_ + size_; }
    const std::uint8_t* data() const { return items_; }

private:
    std::uint8_t items_[CAPACITY];
    unsigned size_ = 0;
};
#endif

}  // namespace console
