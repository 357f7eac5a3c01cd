// Decimal text of a setting's number and bounded copies of setting texts, for the settings file
// and the dialog's fields (no printf: the Windows program carries no formatted-output library).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace poromeki {

// Writes the decimal text of value into text (size bytes, at least 12), always terminated.
// (Digit by digit: the standard library's to_chars carries a table the saver has no room for.)
inline void NumberText(int32_t value, char* text, size_t size) {
  if (size == 0)
    return;
  char digits[10];
  size_t count = 0;
  uint32_t rest = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  const size_t length = count + (value < 0 ? 1 : 0);
  if (length + 1 > size) {
    text[0] = '\0';
    return;
  }
  size_t n = 0;
  if (value < 0)
    text[n++] = '-';
  while (count > 0) text[n++] = digits[--count];
  text[n] = '\0';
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
