// The seam between the con_ operations and a host: the screen model they
// act on, the queue keys are taken from, and the backend that fills it.
#pragma once

#include <cstdint>

#include "console/screen.h"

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

class Backend {
public:
    virtual ~Backend() = default;
    // Take whatever input is there now, without waiting.
    virtual void poll_input(CodeQueue& queue) = 0;
    // Show the screen, then wait until the queue holds a code.
    virtual void wait_input(Screen& screen, CodeQueue& queue) = 0;
};

// The model every con_ operation acts on, and the backend keys come from.
Screen& con_screen();
CodeQueue& con_queue();
void con_attach(Backend* backend);

}  // namespace console
