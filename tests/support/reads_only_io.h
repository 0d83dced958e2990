// A host's I/O that only answers reads: no clock, nothing to service and
// nothing to show. For fakes of input alone.
#pragma once

#include "console/input_loop.h"

namespace test_support {

class ReadsOnlyIo : public console::HostIo {
public:
    std::int64_t now_ms() override { return 0; }
    void service() override {}
    void show(console::Screen&) override {}
};

}  // namespace test_support
