// What a fuzz target says about its input when a promise does not hold: it ends the run, and
// libFuzzer keeps the input that broke it.
#pragma once

#include <cstdlib>

namespace poromeki {

inline void FuzzCheck(bool promiseHolds) {
  if (!promiseHolds)
    std::abort();
}

}  // namespace poromeki
