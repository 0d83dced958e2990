// libFuzzer target for the whole key path: terminal bytes through a
// KeyDecoder into the code queue and the real viewer, which draws through
// the con_ operations on the screen model; every frame the Renderer makes
// is fed to libvterm, an independent emulator.
//
// Input format (every byte string is valid):
//   first byte         the window's size, SIZES[b % 16] (the frame's mostly)
//   0xFE b, b <= 200   a pause of b ms before the next input
//   0xFD b, b < 0xC0   the window is resized to SIZES[b % 16] (SIGWINCH)
//   anything else      a byte of the terminal's input; a 0xFE or 0xFD not
//                      followed by a byte of its range is such a byte too
// Bytes between markers arrive together, as one read at one time.
//
// The input loop (console/input_loop.cpp) runs over a simulated terminal:
// time passes only while the reader waits, each read arrives whole, and
// once input is used up the input has ended. When the viewer leaves on
// Esc with input left, the rest drives a new session (a new process on
// the same terminal). The checks live in fuzz/frame_checks.cpp.
//
// Checks (abort on any broken one), whenever the viewer asks for input
// (every wait and poll: between two key dispatches):
//   - 1 <= top_row <= last_top, last_top the manual's rows less a text
//     area, and the text area shows top_row (drawn_top == top_row);
//   - the model is the frame painted fresh from manual.txt at top_row,
//     colours included, with the cursor parked on the key-help row;
//   - after every frame, libvterm shows exactly the model, cursor
//     included, and blanks outside the frame (when the window holds the
//     frame; otherwise the too-small notice is on the screen);
// and at the end of a session: the model is blank, libvterm shows it, and
// after the hand-back bytes the cursor is where the viewer left it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/host.h"
#include "console/escape/keys.h"
#include "console/input_loop.h"
#define QDOC_FUZZ_NAME "viewer_fuzz"
#include "fuzz/check.h"
#include "fuzz/frame_checks.h"
#include "console/escape/render.h"
#include "tests/support/manual_rows.h"
#include "tests/support/scripted_host.h"
#include "tests/support/vterm_screen.h"
#include "viewer/viewer.h"

namespace {

struct Size {
    int cols, rows;
};
constexpr int W = console::SCREEN_COLS, H = console::SCREEN_ROWS;
constexpr Size FRAME{W, H};
constexpr Size SIZES[16] = {
    FRAME, FRAME, FRAME, FRAME, FRAME, FRAME, FRAME, FRAME,
    FRAME, {W + 20, H + 5}, {W + 1, H}, {W, H + 1}, {132, 43}, {W - 1, H}, {W, H - 1}, {50, 10},
};

constexpr int MAX_CODES = 4000;     // codes handed to the viewer per input
constexpr int MAX_SESSIONS = 4;
constexpr std::size_t READ_BYTES = 4096;  // the host's read size

struct Event {
    int gap_ms = 0;  // quiet time before it
    bool resize = false;
    Size size = FRAME;
    std::vector<std::uint8_t> bytes;  // one read
};

std::vector<Event> parse(const std::uint8_t* data, std::size_t size) {
    std::vector<Event> events;
    int gap = 0;
    bool reading = false;  // the last event is a read still taking bytes
    for (std::size_t i = 1; i < size; ++i) {
        const std::uint8_t b = data[i];
        const bool has_arg = i + 1 < size;
        if (b == 0xFE && has_arg && data[i + 1] <= 200) {
            gap += data[++i];
            reading = false;
        } else if (b == 0xFD && has_arg && data[i + 1] < 0xC0) {
            Event e;
            e.gap_ms = gap;
            e.resize = true;
            e.size = SIZES[data[++i] % 16];
            events.push_back(e);
            gap = 0;
            reading = false;
        } else {
            if (!reading || events.back().bytes.size() >= READ_BYTES) {
                Event e;
                e.gap_ms = gap;
                events.push_back(e);
                gap = 0;
                reading = true;
            }
            events.back().bytes.push_back(b);
        }
    }
    return events;
}

class FuzzHost final : public console::HostIo {
public:
    // A new session over the rest of the input. The emulator and the
    // renderer are reset in place: making them anew costs more than the
    // session itself.
    void start(const std::vector<Event>& events, std::size_t next, int codes_left, Size size) {
        events_ = &events;
        next_ = next;
        codes_left_ = codes_left;
        size_ = size;
        gap_left_ = next_ < events_->size() ? (*events_)[next_].gap_ms : 0;
        now_ = 5'000'000;
        loop.reset();
        renderer_.set_size(size.cols, size.rows);
        renderer_.invalidate();  // as a new process would find the terminal
        term_.reset(size.cols, size.rows);
    }
    std::size_t next() const { return next_; }

    console::KeyDecoder decoder;
    console::InputLoop loop{*this, &decoder};

    std::int64_t now_ms() override { return now_; }

    // Every wait and poll starts here: between two key dispatches.
    void service() override {
        fuzz_checks::check_between_keys(console::con_screen());
        CHECK(loop.dropped() == 0);  // a code the queue could not take
    }

    void show(console::Screen& screen) override { render(screen); }

    bool read(int timeout_ms, console::Arrival& in) override {
        if (timeout_ms == 0) {
            // Input there at once: the next read, with no quiet time before it.
            if (gap_left_ == 0 && !used_up() && !(*events_)[next_].resize) take(in);
            return true;
        }
        if (used_up()) return false;  // the input has ended
        if (timeout_ms > 0 && timeout_ms < gap_left_) {  // the poll times out first
            now_ += timeout_ms;
            gap_left_ -= timeout_ms;
            return true;
        }
        now_ += gap_left_;
        gap_left_ = 0;
        const Event& e = (*events_)[next_];
        if (e.resize) {
            size_ = e.size;
            term_.resize(size_.cols, size_.rows);
            renderer_.set_size(size_.cols, size_.rows);
            advance();
            return true;  // rendered afresh before the next wait
        }
        take(in);
        return true;
    }

    // The frame after the viewer has left, then the hand-back.
    void close(console::Screen& screen) {
        fuzz_checks::check_left(screen);
        render(screen);
        std::string bytes;
        renderer_.restore(bytes, screen.cursor_col(), screen.cursor_row());
        term_.feed(bytes);
        if (!renderer_.too_small()) {
            fuzz_checks::check_terminal(term_, screen, false, false);
            CHECK(term_.cursor_col() == screen.cursor_col() && term_.cursor_row() == screen.cursor_row());
        }
    }

private:
    void advance() {
        ++next_;
        if (next_ < events_->size()) gap_left_ = (*events_)[next_].gap_ms;
    }

    bool used_up() const {
        return next_ >= events_->size() || loop.delivered() >= static_cast<std::uint64_t>(codes_left_);
    }

    void take(console::Arrival& in) {
        const Event& e = (*events_)[next_];
        CHECK(e.bytes.size() <= in.room / 2);
        in.bytes.insert(in.bytes.end(), e.bytes.begin(), e.bytes.end());
        advance();
    }

    void render(console::Screen& screen) {
        bytes_.clear();
        renderer_.render(screen, bytes_);
        term_.feed(bytes_);
        fuzz_checks::check_terminal(term_, screen, renderer_.too_small(), true);
    }

    const std::vector<Event>* events_ = nullptr;
    std::size_t next_ = 0;
    int codes_left_ = 0;
    Size size_ = FRAME;
    int gap_left_ = 0;
    std::int64_t now_ = 5'000'000;
    console::Renderer renderer_;
    test_support::VtermScreen term_{W, H};
    std::string bytes_;
};


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Size first = SIZES[data[0] % 16];
    const std::vector<Event> events = parse(data, size);
    std::size_t next = 0;
    int codes_left = MAX_CODES;
    Size window = first;
    static FuzzHost fuzz_host;
    for (int session = 0; session < MAX_SESSIONS; ++session) {
        test_support::reset_viewer();
        fuzz_host.start(events, next, codes_left, window);
        console::con_attach(&fuzz_host.loop);
        viewer_main();
        fuzz_host.close(console::con_screen());
        console::con_attach(nullptr);
        codes_left -= static_cast<int>(fuzz_host.loop.delivered());
        next = fuzz_host.next();
        if (next >= events.size() || codes_left <= 0) break;
        // The rest of the input goes to the next session, in the window
        // as the last resize left it.
        for (std::size_t i = 0; i < next; ++i)
            if (events[i].resize) window = events[i].size;
    }
    return 0;
}
