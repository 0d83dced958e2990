// Reads manual.txt once.
#include "tests/support/manual_rows.h"

#include <fstream>
#include <stdexcept>

namespace test_support {

const std::vector<std::string>& manual_rows() {
    static const std::vector<std::string> rows = [] {
        std::ifstream in(QDOC_MANUAL_PATH);
        if (!in) throw std::runtime_error("cannot read " QDOC_MANUAL_PATH);
        std::vector<std::string> r{""};
        for (std::string line; std::getline(in, line);) r.push_back(line);
        return r;
    }();
    return rows;
}

}  // namespace test_support
