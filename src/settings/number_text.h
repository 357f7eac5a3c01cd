// Decimal text of a setting's number and bounded copies of setting texts, for the settings file
// and the dialog's fields (no printf: the Windows program carries no formatted-output library).
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace poromeki {

// Writes the decimal text of value into text (size bytes, at least 12), always terminated.
inline void NumberText(int32_t value, char* text, size_t size) {
  if (size == 0)
    return;
  auto [end, error] = std::to_chars(text, text + size - 1, value);
  *(error == std::errc() ? end : text) = '\0';
}

// Copies at most size - 1 bytes of source, up to its terminator, into text, always terminated.
inline void CopyText(char* text, size_t size, const char* source) {
  if (size == 0)
    return;
  size_t n = 0;
  while (n + 1 < size && source[n] != '\0') ++n;
  std::memcpy(text, source, n);
  text[n] = '\0';
}

}  // namespace poromeki
