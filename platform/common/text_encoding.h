// Text between the system's code page 932 and the encodings Linux uses (UTF-8 file names and
// command lines, UTF-8 or UTF-16 settings files), through the C library's iconv.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace poromeki {

// The text converted from one encoding to another (iconv names, e.g. "CP932", "UTF-8"), or
// nothing when some of it has no form in the target encoding or is not valid in the source.
std::optional<std::string> ConvertText(std::string_view text, const char* to, const char* from);

// The same, but a unit that cannot be converted becomes '?' and the conversion goes on.
std::string ConvertTextLossy(std::string_view text, const char* to, const char* from);

}  // namespace poromeki
