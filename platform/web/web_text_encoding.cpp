// ConvertText and ConvertTextLossy (text_encoding.h) in the browser, which has no iconv: the
// page's script converts (Module.convertText, with the browser's own code page 932 table), unit by
// unit as the C library does, a unit that cannot be converted failing the whole conversion or, when
// lossy, becoming '?'.
#include <emscripten.h>

#include <cstdlib>

#include "text_encoding.h"

// Converts size bytes at text; returns the length of the result (at *out, malloc'd) or -1.
EM_JS(int32_t, JsConvertText,
      (const char* text, int32_t size, const char* to, const char* from, int32_t lossy, char** out),
      { return Module.convertText(text, size, to, from, lossy, out); });

namespace poromeki {
namespace {

std::optional<std::string> Convert(std::string_view text, const char* to, const char* from,
                                   bool lossy) {
  char* out = nullptr;
  const int32_t size =
      JsConvertText(text.data(), static_cast<int32_t>(text.size()), to, from, lossy ? 1 : 0, &out);
  if (size < 0)
    return std::nullopt;
  std::string result(out, static_cast<size_t>(size));
  std::free(out);
  return result;
}

}  // namespace

std::optional<std::string> ConvertText(std::string_view text, const char* to, const char* from) {
  return Convert(text, to, from, false);
}

std::string ConvertTextLossy(std::string_view text, const char* to, const char* from) {
  return Convert(text, to, from, true).value_or(std::string());
}

}  // namespace poromeki
