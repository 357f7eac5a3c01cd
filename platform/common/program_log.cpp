// Format, Say and VerboseLog.
#include "program_log.h"

#include <cstdarg>

namespace poromeki {

namespace {

// Assembles a message in memory before output, with Say and VerboseLog both passing their
// arguments to Line. Text is formatted twice, first to measure and then to fill, and since each
// pass uses up its va_list the second needs a copy made beforehand. An empty or failed format
// still prints the prefix and a newline.
void Line(FILE* to, const std::string& prefix, const char* format, std::va_list args) {
  std::string line = "poromeki: " + prefix;
  std::va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  if (n > 0) {
    const size_t start = line.size();
    line.resize(start + static_cast<size_t>(n));
    std::vsnprintf(line.data() + start, static_cast<size_t>(n) + 1, format, again);
  }
  va_end(again);
  line += '\n';
  std::fputs(line.c_str(), to);  // one write per line, not mixed with another process's
  std::fflush(to);
}

}  // namespace

std::string Format(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // The extra byte is for the terminator, which falls on the string's own closing null: "%d" with
  // 42 gives n = 2 and a limit of 3. A failed format returns an empty string.
  if (n > 0)
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

void Say(FILE* to, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  Line(to, "", format, args);
  va_end(args);
}

void VerboseLog::operator()(const char* format, ...) const {
  if (!on_)
    return;
  std::va_list args;
  va_start(args, format);
  Line(stderr, prefix_, format, args);
  va_end(args);
}

}  // namespace poromeki
