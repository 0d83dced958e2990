// How the fuzz targets report a broken invariant: a message naming the
// target and the check, then abort(), which libFuzzer records as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef QDOC_FUZZ_NAME
#error "QDOC_FUZZ_NAME must name the fuzz target"
#endif

namespace {

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", QDOC_FUZZ_NAME, what.c_str());
    std::abort();
}

}  // namespace

#define QDOC_STR2(x) #x
#define QDOC_STR(x) QDOC_STR2(x)
#define CHECK(cond)                                                                   \
    do {                                                                              \
        if (!(cond)) fail("check failed: " #cond " (line " QDOC_STR(__LINE__) ")"); \
    } while (0)
