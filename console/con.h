// The console operations the viewer draws with and reads keys from, over
// the screen model; a backend supplies the key codes and shows the screen.
#pragma once

#include <cstdint>

#include "console/screen.h"

void con_set_mode(int mode);
void con_window(int left, int top, int right, int bottom);
void con_goto(int col, int row);
void con_clear();
void con_clear_eol();
void con_write(const char* text);
void con_insert_row();
void con_delete_row();
void con_set_fg(int colour);
void con_set_bg(int colour);
bool con_key_waiting();
int con_get_code();

namespace console {

// Codes decoded but not yet taken, oldest first. Bounded: a backend reads
// more input only when the queue has room for what a read can yield.
class CodeQueue {
public:
    static constexpr int CAPACITY = 1 << 14;
    bool empty() const { return head_ == tail_; }
    int size() const { return static_cast<int>(tail_ - head_); }
    int room() const { return CAPACITY - size(); }
    void push(std::uint8_t code) {
        if (room() > 0) codes_[tail_++ % CAPACITY] = code;
    }
    std::uint8_t pop() { return codes_[head_++ % CAPACITY]; }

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
