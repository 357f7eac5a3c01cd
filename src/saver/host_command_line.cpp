// Reading the screen saver's command line into a mode and a window number.
#include "saver/host_command_line.h"

namespace poromeki {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const char* SkipSpaces(const char* p) {
  while (IsSpace(*p)) ++p;
  return p;
}

// The decimal number at p (after an optional ':' and spaces), or 0 when there is none or it is
// wider than limit.
uintptr_t ReadWindowNumber(const char* p, uint64_t limit) {
  p = SkipSpaces(p);
  if (*p == ':')
    p = SkipSpaces(p + 1);
  if (*p < '0' || *p > '9')
    return 0;
  // Multiplications only: a 32-bit program then needs no 64-bit division routine.
  uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (__builtin_mul_overflow(value, uint64_t{10}, &value) ||
        __builtin_add_overflow(value, static_cast<uint64_t>(*p - '0'), &value) || value > limit)
      return 0;
  }
  return static_cast<uintptr_t>(value);
}

}  // namespace

HostCommand ParseHostCommandLine(const char* commandLine, uint64_t windowLimit) {
  if (windowLimit > UINTPTR_MAX)
    windowLimit = UINTPTR_MAX;
  const char* p = SkipSpaces(commandLine != nullptr ? commandLine : "");
  if (*p == '\0')
    return {HostMode::ConfigureUnowned, 0};
  if (*p == '/' || *p == '-')
    ++p;
  const char letter = (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p - 'A' + 'a') : *p;
  if (letter == '\0')
    return {HostMode::None, 0};
  const char* rest = p + 1;
  switch (letter) {
    case 's':
      return {HostMode::FullScreen, 0};
    case 'p': {
      const uintptr_t parent = ReadWindowNumber(rest, windowLimit);
      return parent != 0 ? HostCommand{HostMode::Preview, parent} : HostCommand{HostMode::None, 0};
    }
    case 'c':
      return {HostMode::Configure, ReadWindowNumber(rest, windowLimit)};
    case 'a':
      return {HostMode::ChangePassword, ReadWindowNumber(rest, windowLimit)};
    default:
      return {HostMode::None, 0};
  }
}

}  // namespace poromeki
