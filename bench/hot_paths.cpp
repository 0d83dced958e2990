// The hot paths under Google Benchmark: a whole frame rendered from an
// invalidated renderer, a one-row move rendered, and a burst of keys
// decoded. Built when libbenchmark-dev is installed; run by hand:
//     ./build/bench/hot_paths
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "console/host.h"
#include "console/con.h"
#include "console/escape/keys.h"
#include "console/escape/render.h"
#include "console/screen.h"
#include "document/doc_rows.h"
#include "viewer/viewer.h"

namespace {

// The main loop's part after a move: whole window, cursor parked.
void park() {
    con_window(1, 1, SCREEN_WIDTH, SCREEN_HEIGHT);
    con_goto(1, KEY_HELP_ROW);
}

// The reader's screen at a given top row, drawn by its own functions into
// the console model, the cursor parked on the key-help bar as the main
// loop leaves it while waiting for a key.
console::Screen& reader_screen(int top) {
    last_top = static_cast<std::int16_t>(DOC_ROW_COUNT - TEXT_AREA_ROWS);
    top_row = static_cast<std::int16_t>(top);
    draw_frame();
    repaint_text_area();
    drawn_top = top_row;
    park();
    console::Screen& screen = console::con_screen();
    screen.take_shifts();
    return screen;
}

// The terminal of the frame's size the frames go to: the renderer, which knows what it
// shows, and the bytes of the last frame, their buffer kept between frames
// as the reader keeps it.
struct Terminal {
    console::Renderer renderer;
    std::string out;
    Terminal() {
        renderer.set_size(SCREEN_WIDTH, SCREEN_HEIGHT);
        out.reserve(8192);
    }
    void show(console::Screen& screen) {
        out.clear();
        renderer.render(screen, out);
    }
};

void BM_FullFrame(benchmark::State& state) {
    console::Screen& screen = reader_screen(1);
    Terminal term;
    for (auto _ : state) {
        term.renderer.invalidate();
        term.show(screen);
        benchmark::DoNotOptimize(term.out.data());
    }
    state.counters["bytes"] = static_cast<double>(term.out.size());
}
BENCHMARK(BM_FullFrame);

// One Down (or Up) and its frame, walking the manual: each timed iteration
// is one move from a terminal that shows the screen before it. At the end
// of the walk the reader is put back at the start, untimed.
void one_row(benchmark::State& state, bool down) {
    const int start = down ? 1 : DOC_ROW_COUNT - TEXT_AREA_ROWS;
    console::Screen& screen = reader_screen(start);
    Terminal term;
    term.show(screen);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        if (down ? top_row >= last_top : top_row <= 1) {
            state.PauseTiming();
            reader_screen(start);
            term.show(screen);
            state.ResumeTiming();
        }
        if (down) scroll_down_one();
        else scroll_up_one();
        park();
        term.show(screen);
        bytes += static_cast<std::int64_t>(term.out.size());
        benchmark::DoNotOptimize(term.out.data());
    }
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

void BM_OneRowDown(benchmark::State& state) { one_row(state, true); }
void BM_OneRowUp(benchmark::State& state) { one_row(state, false); }
BENCHMARK(BM_OneRowDown);
BENCHMARK(BM_OneRowUp);

// 4 KiB of arrows in both forms and PgDn, as a burst from a fast typist or
// a held key; cut at a whole key.
std::string key_burst() {
    const char* const keys[] = {"\x1b[A", "\x1b[B", "\x1bOA", "\x1bOB", "\x1b[6~", "\x1b[B", "\x1b[5~", "\x1bOB"};
    std::string burst;
    for (int i = 0;; ++i) {
        const std::string k = keys[i % 8];
        if (burst.size() + k.size() > 4096) break;
        burst += k;
    }
    return burst;
}

void BM_DecodeKeyBurst(benchmark::State& state) {
    const std::string burst = key_burst();
    console::KeyDecoder decoder;
    console::KeyDecoder::Codes codes;
    codes.reserve(burst.size());
    std::int64_t now = 0;
    for (auto _ : state) {
        codes.clear();
        ++now;  // within the Esc timeout of the last byte: no expiry inside
        for (unsigned char c : burst) decoder.feed(c, now, codes);
        benchmark::DoNotOptimize(codes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(burst.size()));
    state.counters["codes"] = static_cast<double>(codes.size());
}
BENCHMARK(BM_DecodeKeyBurst);

}  // namespace

BENCHMARK_MAIN();
