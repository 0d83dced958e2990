// The POSIX host's output: writes that never block in write(), so that a
// terminal that takes no more cannot hold up a signal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace console::posix {

constexpr int OUT = 1;

// The descriptor frames go out on: a description of the output of the
// program's own where it can have one. Set before any handler is
// installed and never changed after.
extern int out_fd;
// Chooses it. The shell and its background jobs share standard output's
// description, so its flags are never changed: a terminal or a pipe is
// opened afresh, and only that description is made non-blocking.
void open_output(bool tty);

// Whether fd leads where standard output does: the same pipe, or the
// same terminal.
bool leads_to_output(int fd);

std::int64_t monotonic_ms();

// Input: the input watched came while the output had no room.
enum class Put { Done, Signal, Late, Closed, Input };

// How far a put() got: the bytes written, and whether the output made it
// wait for room (a sign that it is stalled).
struct Progress {
    std::size_t done = 0;
    bool waited = false;
};

// Writes data from progress.done on. Stops early when a signal that must
// be acted on is pending (heed), at the deadline (monotonic ms, or -1 for
// none), when the output is gone, or when input comes on the descriptor
// watched while the output has no room (-1: none). Async-signal-safe.
Put put(const char* data, std::size_t size, Progress& progress, std::int64_t deadline, bool heed, int watched = -1);

// Writes all of data, waiting for room inside write() for as long as it
// takes, so that writers who come later wait behind it (a terminal lets
// one write in at a time); stops when the output is gone (a hung-up
// terminal: EIO). For the child that outlives the program alone: the
// program's own description is made blocking, which no one else holds.
void put_waiting(const char* data, std::size_t size);

}  // namespace console::posix
