// Bytes on the wire per one-row move: runs the reader over the console
// model with a renderer at the frame's size, steps down through the whole manual and
// back up, and prints the median and worst cost of a move beside the
// bound (the new row's text plus 24 bytes).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/input_loop.h"
#include "console/key_codes.h"
#include "console/con.h"
#include "console/escape/render.h"
#include "document/doc_rows.h"
#include "viewer/viewer.h"

namespace {

class CountingHost final : public console::HostIo {
public:
    std::int64_t now_ms() override { return 0; }
    void service() override {}
    void show(console::Screen& screen) override {
        std::string bytes;
        renderer_.render(screen, bytes);
        if (waits_ > 0) {
            moves_.push_back({top_row, static_cast<int>(bytes.size())});
        }
        ++waits_;
    }
    // A key arrives at each wait, none while polling: down to the end and
    // one more (a no-op), then up to the start.
    bool read(int timeout_ms, console::Arrival& in) override {
        if (timeout_ms == 0) return true;
        const int steps = 2 * (DOC_ROW_COUNT - TEXT_AREA_ROWS);
        if (waits_ > steps) {
            in.codes.push_back(ESC_CODE);
            return true;
        }
        push_extended(waits_ <= steps / 2 ? SCAN_DOWN : SCAN_UP, in.codes);
        return true;
    }
    struct Move {
        int top, bytes;
    };
    std::vector<Move> moves_;

private:
    console::Renderer renderer_;
    int waits_ = 0;
};

void report(const char* name, std::vector<int> over, std::vector<int> bytes) {
    std::sort(over.begin(), over.end());
    std::sort(bytes.begin(), bytes.end());
    std::printf("%-5s %4zu moves: bytes median %d worst %d; over the row's text median %d worst %d (bound 24)\n", name,
                bytes.size(), bytes[bytes.size() / 2], bytes.back(), over[over.size() / 2], over.back());
}

}  // namespace

int main() {
    CountingHost backend;
    console::InputLoop loop(backend);
    console::con_attach(&loop);
    viewer_main();
    std::vector<int> down_over, down_bytes, up_over, up_bytes;
    int prev = 1;
    bool worst_ok = true;
    for (const auto& m : backend.moves_) {
        if (m.top == prev) continue;  // the no-op at the end
        const bool down = m.top > prev;
        const int text = static_cast<int>(std::string(doc_rows[down ? m.top + 22 : m.top]).size()) - 1;
        (down ? down_over : up_over).push_back(m.bytes - text);
        (down ? down_bytes : up_bytes).push_back(m.bytes);
        worst_ok = worst_ok && m.bytes - text <= 24;
        prev = m.top;
    }
    report("Down", down_over, down_bytes);
    report("Up", up_over, up_bytes);
    std::printf("every move within the row's text plus 24 bytes: %s\n", worst_ok ? "yes" : "NO");
    return worst_ok ? 0 : 1;
}
