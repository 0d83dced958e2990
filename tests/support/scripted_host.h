// Runs the real viewer over the console model with keys from a script,
// rendering each frame into an independent emulator as the terminal would.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/host.h"
#include "console/escape/keys.h"
#include "console/key_codes.h"
#include "console/input_loop.h"
#include "console/escape/render.h"
#include "tests/support/scripted_codes.h"
#include "tests/support/vterm_screen.h"

namespace test_support {

// The scripted codes through the terminal decoder, each frame rendered.
class ScriptedHost final : public ScriptedCodes {
public:
    explicit ScriptedHost(int cols = console::SCREEN_COLS, int rows = console::SCREEN_ROWS);

    // Called at every wait after the frame is rendered, before the next
    // burst arrives.
    std::function<void(const console::Screen&)> on_wait;

    void show(console::Screen& screen) override;
    void render(console::Screen& screen);

    console::KeyDecoder decoder;
    console::InputLoop loop{*this, &decoder};

    std::vector<std::string> frames;  // the bytes of every frame, in order
    VtermScreen term;
    console::Renderer renderer;
};

// Resets the viewer's state and the console, runs the viewer to its end
// (Esc once the script is used up) and renders the last frame.
void run_viewer_with(ScriptedHost& host);

// Empty when the screen shows the frame with the text area painted fresh
// from manual.txt at top (the first and last rows the bars, in their
// colours; the cursor not checked).
std::string frame_differences(const console::Screen& screen, int top);

namespace key {
inline const Burst up{EXTENDED_KEY, SCAN_UP}, down{EXTENDED_KEY, SCAN_DOWN}, pgup{EXTENDED_KEY, SCAN_PGUP},
    pgdn{EXTENDED_KEY, SCAN_PGDN}, home{EXTENDED_KEY, SCAN_HOME}, end{EXTENDED_KEY, SCAN_END};
}

}  // namespace test_support
