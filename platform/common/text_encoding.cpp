// Text conversion through iconv, in chunks, strict or with '?' for what cannot be converted.
#include "text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace poromeki {
namespace {

// Feeds the text through iconv one 4096-byte chunk of output at a time; iconv moves `in` and
// `inLeft` past what it has taken, so each round carries on where the last one stopped.
std::optional<std::string> Convert(std::string_view text, const char* to, const char* from,
                                   bool lossy) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1))
    return std::nullopt;
  const size_t unit = std::string_view(from).substr(0, 6) == "UTF-16" ? 2 : 1;
  std::string out;
  out.reserve(text.size() * 3 / 2 + 16);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  bool ok = true;
  char chunk[4096];
  while (ok && inLeft > 0) {
    char* outPtr = chunk;
    size_t outLeft = sizeof chunk;
    const size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    // Appended before the result is looked at, because the characters ahead of a bad one, or of a
    // full chunk (E2BIG), are already converted.
    out.append(chunk, static_cast<size_t>(outPtr - chunk));
    if (result != static_cast<size_t>(-1) || errno == E2BIG)
      continue;
    if (!lossy) {
      ok = false;
      break;
    }
    // EILSEQ or EINVAL: one unit of the input becomes '?'.
    out += '?';
    const size_t skip = std::min(unit, inLeft);
    in += skip;
    inLeft -= skip;
  }
  // Flush any shift state the target encoding keeps.
  char* outPtr = chunk;
  size_t outLeft = sizeof chunk;
  if (ok && iconv(converter, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1)) {
    out.append(chunk, static_cast<size_t>(outPtr - chunk));
  }
  iconv_close(converter);
  if (!ok)
    return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> ConvertText(std::string_view text, const char* to, const char* from) {
  return Convert(text, to, from, false);
}

// When iconv does not know one of the encodings, the text comes back unconverted.
std::string ConvertTextLossy(std::string_view text, const char* to, const char* from) {
  std::optional<std::string> out = Convert(text, to, from, true);
  return out ? *out : std::string(text);
}

}  // namespace poromeki
