// Conversions between code page 932 and UTF-16 with MultiByteToWideChar and WideCharToMultiByte,
// into fixed buffers.
#include "cp932_text.h"

#include <windows.h>

#include "settings/ini_document.h"

namespace poromeki {

void WideFromCp932(const char* text, wchar_t* buffer, size_t size) {
  if (size == 0) {
    return;
  }
  // Each character of code page 932 is one UTF-16 unit: the first size - 1 characters fit.
  int bytes = 0;
  for (size_t characters = 0; text[bytes] != '\0' && characters < size - 1; ++characters) {
    bytes +=
        IsCp932LeadByte(static_cast<unsigned char>(text[bytes])) && text[bytes + 1] != '\0' ? 2 : 1;
  }
  const int written = bytes > 0 ? MultiByteToWideChar(kTextCodePage, 0, text, bytes, buffer,
                                                      static_cast<int>(size - 1))
                                : 0;
  buffer[written > 0 ? written : 0] = L'\0';
}

size_t Cp932FromWide(const wchar_t* text, char* buffer, size_t size) {
  if (size == 0) {
    return 0;
  }
  int count = lstrlenW(text);
  int written = 0;
  // Fewer and fewer characters until they fit (each takes one or two bytes).
  for (; count > 0; --count) {
    written = WideCharToMultiByte(kTextCodePage, 0, text, count, buffer, static_cast<int>(size - 1),
                                  nullptr, nullptr);
    if (written > 0) {
      break;
    }
  }
  buffer[written] = '\0';
  return static_cast<size_t>(written);
}

}  // namespace poromeki
