// The codes decoded but not yet taken by the reader.
#pragma once

#include <cstdint>

namespace console {

// Codes decoded but not yet taken, oldest first. Bounded: a host reads
// more input only when the queue has room for what a read can yield. A
// build without room to spare (DOS) gives a smaller capacity.
#ifndef QDOC_CODE_QUEUE_CAPACITY
#define QDOC_CODE_QUEUE_CAPACITY (1 << 14)  // a power of two
#endif
class CodeQueue {
public:
    static constexpr int CAPACITY = QDOC_CODE_QUEUE_CAPACITY;
    bool empty() const { return head_ == tail_; }
    int size() const { return static_cast<int>(tail_ - head_); }
    int room() const { return CAPACITY - size(); }
    // False, and the code dropped, when the queue is full.
    bool push(std::uint8_t code) {
        if (room() <= 0) return false;
        codes_[tail_++ % CAPACITY] = code;
        return true;
    }
    std::uint8_t pop() { return codes_[head_++ % CAPACITY]; }
    void clear() { head_ = tail_ = 0; }

private:
    std::uint8_t codes_[CAPACITY] = {};
    unsigned head_ = 0, tail_ = 0;
};

}  // namespace console
