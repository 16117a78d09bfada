#pragma once
// A property that does not hold is a finding: libFuzzer keeps the input.

#include <cstdlib>

inline void Require(bool holds)
{
    if (!holds)
        std::abort();
}
