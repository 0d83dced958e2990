// Frames as escape sequences on output that is not a console (a file, a
// pipe), at 80x25.
#pragma once

#include <string>

#include "console/escape/render.h"
#include "console/windows/win_parts.h"

namespace console {

class StreamOutput final : public WinOutput {
public:
    explicit StreamOutput(HANDLE out);

    void show(Screen& screen) override { send(renderer_.frame(screen)); }
    void finish(Screen& screen) override;
    void interrupted() override;
    bool dead() const override { return dead_; }

private:
    void send(const std::string& bytes);

    HANDLE out_;
    bool dead_ = false;  // the pipe's reader left
    Renderer renderer_;
    std::string frame_;
};

}  // namespace console
