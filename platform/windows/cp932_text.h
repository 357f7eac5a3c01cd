// The saver's names and texts are code page 932 on every system. They reach Windows through the
// wide functions, converted with code page 932 itself, never with the system's ANSI code page
// (which is 1252 on an English system and 65001 where the UTF-8 option is on).
#pragma once

#include <cstddef>

namespace poromeki {

inline constexpr unsigned kTextCodePage = 932;

// The text as UTF-16 in a buffer of `size` characters, cut to whole characters within size - 1
// and terminated.
void WideFromCp932(const char* text, wchar_t* buffer, size_t size);
// The text in code page 932 (a character it lacks becomes '?') in a buffer of `size` bytes, cut to
// whole characters within size - 1 bytes and terminated. Returns the bytes written, without the
// terminator.
size_t Cp932FromWide(const wchar_t* text, char* buffer, size_t size);

// A code page 932 text as UTF-16, for handing to one call: Wide<N>(text).text.
template <size_t N>
struct Wide {
  explicit Wide(const char* source) { WideFromCp932(source, text, N); }
  wchar_t text[N];
};

}  // namespace poromeki
