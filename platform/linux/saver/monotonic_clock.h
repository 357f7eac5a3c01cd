// The monotonic clock in milliseconds, for the saver's run and the idle watcher's loop (<chrono>
// cannot be compiled with the code page 932 execution character set).
#pragma once

#include <time.h>

#include <cstdint>

namespace poromeki {

inline int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

inline double NowMsPrecise() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace poromeki
