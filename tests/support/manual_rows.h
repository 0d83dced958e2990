// The manual's rows read straight from manual.txt, so tests compare the
// screen with the source text and not with the compiled table.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// Index 0 is the empty row in front of the manual; 1.. are its lines.
const std::vector<std::string>& manual_rows();

}  // namespace test_support
