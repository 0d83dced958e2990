// Tables of cases for the parameterised pseudo-terminal tests: each case
// names its test by its `name` field.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace pty_test {

// For INSTANTIATE_TEST_SUITE_P: the test name is the case's name.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

}  // namespace pty_test
