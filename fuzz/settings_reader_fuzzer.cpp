// libFuzzer target for the settings file reader: any bytes are parsed, looked up, read as numbers
// and text, changed and written out; nothing may crash, overrun or read uninitialised memory,
// an unchanged document gives its bytes back, and a write changes one line or adds some.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "settings/ini_document.h"

namespace {

// The six keys of the saver's file, as code page 932 bytes.
constexpr const char* kKeys[][2] = {
    {"\x8e\x9e\x8d\x8f\x95\\\x8e\xa6", "\x82P\x82Q\x8e\x9e\x8a\xd4\x95\\\x8e\xa6"},
    {"\x95\\\x8e\xa6\x8a\xd4\x8au", "\x83" "C\x83\x93\x83^\x81[\x83o\x83\x8b(*100msec)"},
    {"\x88\xda\x93\xae\x8b\x97\x97\xa3", "\x89\xa1\x95\xfb\x8c\xfc(*32Pixel)"},
    {"\x82" "a\x82" "f\x82l", "\x82" "a\x82" "f\x82l\x82\xa0\x82\xe8"},
    {"\x82" "a\x82" "f\x82l", "\x82" "a\x82" "f\x82l\x83^\x83" "C\x83g\x83\x8b"},
    {"\x82\xd2\x82\xe0\x82\xb7\x82\xaf\x82\xcc\x97x\x82\xe8\x95\xfb",
     "\x96\x88\x8e\x9e\x82O\x82O\x95\xaa\x82\xc9\x89\xce\x82\xf0\x95\xac\x82\xad"},
};

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace poromeki;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  IniDocument document = IniDocument::Parse(bytes);

  for (const auto& key : kKeys) {
    const std::optional<std::string_view> value = document.Find(key[0], key[1]);
    (void)ProfileIntValue(value, 1);
    char buffer[260];
    std::memset(buffer, 0x55, sizeof buffer);
    ProfileStringValue(value, "default", buffer, sizeof buffer);
    Check(std::memchr(buffer, '\0', sizeof buffer) != nullptr);
  }

  // Names taken from the input itself, so lookups of odd names are explored too.
  const size_t half = size / 2;
  const std::string section(bytes.substr(0, std::min<size_t>(half, 16)));
  const std::string key(bytes.substr(half, std::min<size_t>(size - half, 16)));
  (void)document.Find(section, key);
  // A write gives back every byte but the written key's line (or the lines it adds), reads
  // back, and a second write of the same value changes nothing.
  Check(document.Serialize() == bytes);
  document.Set(kKeys[1][0], kKeys[1][1], "5");
  const std::string written = document.Serialize();
  const IniDocument reread = IniDocument::Parse(written);
  Check(reread.Serialize() == written);
  Check(reread.Find(kKeys[1][0], kKeys[1][1]) == "5");
  size_t kept = 0;
  for (const IniDocument::Line& line : document.Lines()) {
    kept += line.origin != IniDocument::kNewLine ? 1 : 0;
  }
  Check(kept + 1 >= IniDocument::Parse(bytes).Lines().size());
  Check(!document.Set(kKeys[1][0], kKeys[1][1], "5"));
  Check(document.Serialize() == written);
  return 0;
}
