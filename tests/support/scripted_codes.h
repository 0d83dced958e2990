// The one driver of the real viewer over scripted key codes: the bursts it
// is given, each while the reader waits, and a run from the start to the
// end on the console model. The unit tests, and the programs that give the
// DOS and web suites their expected screens, all run the viewer so.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "console/input_loop.h"
#include "tests/support/reads_only_io.h"

namespace test_support {

using Burst = std::vector<std::uint8_t>;

// Bursts of codes: each arrives whole while the reader waits, so all but
// its first code are already waiting when the reader tests for them. Once
// the script is used up the input has ended.
class ScriptedCodes : public ReadsOnlyIo {
public:
    void add(Burst burst) { script_.push_back(std::move(burst)); }
    void add_times(const Burst& burst, int times) {
        for (int i = 0; i < times; ++i) add(burst);
    }

    // Called with each frame the input loop shows, before a wait.
    std::function<void(console::Screen&)> on_show;

    void show(console::Screen& screen) override {
        if (on_show) on_show(screen);
    }
    bool read(int timeout_ms, console::Arrival& in) override;

private:
    std::vector<Burst> script_;
    std::size_t next_ = 0;
};

// The viewer's globals to their starting values, a fresh console model
// and an empty code queue.
void reset_viewer();

// Runs the viewer from its start to its end over the loop's input, on a
// fresh console model, which stays for a look at the screen it left.
void run_viewer_over(console::InputLoop& loop);

}  // namespace test_support
