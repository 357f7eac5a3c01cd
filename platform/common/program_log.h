// The Linux programs' messages: a text from a printf format, and lines "poromeki: MESSAGE" on
// stderr or stdout, always (a failure, a result) or only with --verbose (what a run does).
#pragma once

#include <cstdio>
#include <string>
#include <utility>

namespace poromeki {

// A message from a printf format (in the user's language: a Tr() text) and its values.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One line "poromeki: MESSAGE" on `to`.
void Say(FILE* to, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The --verbose lines of one part of a program: "poromeki: PREFIX MESSAGE" on stderr when on.
class VerboseLog {
 public:
  explicit VerboseLog(bool on, std::string prefix = "") : on_(on), prefix_(std::move(prefix)) {}
  bool on() const { return on_; }
  void operator()(const char* format, ...) const __attribute__((format(printf, 2, 3)));

 private:
  bool on_;
  std::string prefix_;  // "idle: " for the watcher
};

}  // namespace poromeki
