// poromeki-tune: turns a tune written as note text into a standard MIDI file.
//   poromeki-tune INPUT.txt OUTPUT.mid
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tune_text.h"

// Reads the whole input, compiles it in memory and opens the output only after that has succeeded,
// so a fault in the text leaves an existing MIDI file untouched.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: poromeki-tune INPUT.txt OUTPUT.mid\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "poromeki-tune: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> midi;
  std::string error;
  if (!poromeki::tune::CompileTune(text.str(), midi, error)) {
    std::fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(midi.data()), static_cast<std::streamsize>(midi.size()));
  // The flush pushes buffered bytes out so that a late write error is seen; a failed open ends up
  // here too.
  if (!out.flush()) {
    std::fprintf(stderr, "poromeki-tune: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
