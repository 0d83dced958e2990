// The scripted codes and the viewer's run over them.
#include "tests/support/scripted_codes.h"

#include "console/host.h"
#include "viewer/viewer.h"

namespace test_support {

bool ScriptedCodes::read(int timeout_ms, console::Arrival& in) {
    if (timeout_ms == 0) return true;  // a burst comes only while the reader waits
    if (next_ >= script_.size()) return false;
    const Burst& burst = script_[next_++];
    in.codes.insert(in.codes.end(), burst.begin(), burst.end());
    return true;
}

void reset_viewer() {
    top_row = 1;
    drawn_top = 0;
    last_top = 0;
    key_code = 0;
    ext_code = 0;
    console::con_screen() = console::Screen{};
    console::con_queue().clear();
}

void run_viewer_over(console::InputLoop& loop) {
    reset_viewer();
    console::con_attach(&loop);
    viewer_main();
    console::con_attach(nullptr);
}

}  // namespace test_support
