#pragma once
// The fuzz targets' one way to report a broken invariant: print what broke and abort, so that
// libFuzzer keeps the input as a crash. It must never be used outside the fuzz targets.

#include <cstdio>
#include <cstdlib>

#define FUZZ_REQUIRE(condition)                                                                    \
    ((condition)                                                                                   \
         ? void()                                                                                  \
         : (std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition), \
            std::abort()))
