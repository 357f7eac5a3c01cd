// libFuzzer target for the settings file reader: any bytes are parsed, looked up, read as numbers
// and text, changed and written out; nothing may crash, overrun or read uninitialised memory,
// an unchanged document gives its bytes back, and a write changes one line or adds some. The same
// bytes then go through the Linux settings file as a file on disk (code page 932, UTF-8 or UTF-16
// after a byte-order mark): load, save of six new values, reload, which must give those values
// back, keep the byte-order mark and whole UTF-16 code units, and a second save changes nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "settings/ini_document.h"
#include "settings/settings_store.h"
#include "settings_store.h"

namespace {

using poromeki::FuzzCheck;

// The six keys of the saver's file, as code page 932 bytes.
constexpr const char* kKeys[][2] = {
    {"\x8e\x9e\x8d\x8f\x95\\\x8e\xa6", "\x82P\x82Q\x8e\x9e\x8a\xd4\x95\\\x8e\xa6"},
    {"\x95\\\x8e\xa6\x8a\xd4\x8au",
     "\x83"
     "C\x83\x93\x83^\x81[\x83o\x83\x8b(*100msec)"},
    {"\x88\xda\x93\xae\x8b\x97\x97\xa3", "\x89\xa1\x95\xfb\x8c\xfc(*32Pixel)"},
    {"\x82"
     "a\x82"
     "f\x82l",
     "\x82"
     "a\x82"
     "f\x82l\x82\xa0\x82\xe8"},
    {"\x82"
     "a\x82"
     "f\x82l",
     "\x82"
     "a\x82"
     "f\x82l\x83^\x83"
     "C\x83g\x83\x8b"},
    {"\x82\xd2\x82\xe0\x82\xb7\x82\xaf\x82\xcc\x97x\x82\xe8\x95\xfb",
     "\x96\x88\x8e\x9e\x82O\x82O\x95\xaa\x82\xc9\x89\xce\x82\xf0\x95\xac\x82\xad"},
};

std::string ReadFile(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  FuzzCheck(file != nullptr);
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    bytes.append(chunk, n);
  }
  std::fclose(file);
  return bytes;
}

// A file of the given bytes in a directory of this run (on a memory file system when there is
// one, since every save is flushed to disk).
std::string WriteFile(std::string_view bytes) {
  static const std::string directory = [] {
    const char* base = std::getenv("POROMEKI_FUZZ_DIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/settings-fuzz.XXXXXX";
    FuzzCheck(mkdtemp(pattern.data()) != nullptr);
    return pattern;
  }();
  const std::string path = directory + "/settings.ini";
  unlink(path.c_str());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FuzzCheck(fd >= 0);
  FuzzCheck(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  close(fd);
  return path;
}

void CheckFileRoundTrip(std::string_view bytes) {
  using namespace poromeki;
  const std::string path = WriteFile(bytes);
  ClockSettings loaded;
  {
    FileProfileStore store(path);
    LoadSettings(loaded, store);
  }
  ClockSettings saved = loaded;
  saved.displayMode = loaded.displayMode == 2 ? 3 : 2;
  saved.interval = loaded.interval == 42 ? 43 : 42;
  saved.horizontalStep = -7;
  saved.bgmEnabled = loaded.bgmEnabled ^ 1;
  saved.fireOnTheHour = loaded.fireOnTheHour ^ 1;
  // (Written through the file's own encoding, a name of the input need not come back byte for
  // byte; one of ours must.)
  std::snprintf(saved.bgmFile.data(), saved.bgmFile.size(), "%s", "\x8b\xc8.mid");
  {
    FileProfileStore store(path);
    SaveSettings(saved, store);
  }
  const std::string written = ReadFile(path);
  ClockSettings reread;
  {
    FileProfileStore store(path);
    LoadSettings(reread, store);
    SaveSettings(saved, store);
  }
  FuzzCheck(reread.displayMode == saved.displayMode && reread.interval == saved.interval &&
            reread.horizontalStep == saved.horizontalStep &&
            reread.bgmEnabled == saved.bgmEnabled && reread.fireOnTheHour == saved.fireOnTheHour &&
            std::strcmp(reread.bgmFile.data(), saved.bgmFile.data()) == 0);
  FuzzCheck(ReadFile(path) == written);
  for (std::string_view mark : {"\xff\xfe", "\xfe\xff"}) {
    if (bytes.substr(0, 2) == mark) {
      FuzzCheck(written.substr(0, 2) == mark && written.size() % 2 == 0);
    }
  }
  if (bytes.substr(0, 3) == "\xef\xbb\xbf") {
    FuzzCheck(written.substr(0, 3) == "\xef\xbb\xbf");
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
    FuzzCheck(std::memchr(buffer, '\0', sizeof buffer) != nullptr);
  }

  // Names taken from the input itself, so lookups of odd names are explored too.
  const size_t half = size / 2;
  const std::string section(bytes.substr(0, std::min<size_t>(half, 16)));
  const std::string key(bytes.substr(half, std::min<size_t>(size - half, 16)));
  (void)document.Find(section, key);
  // A write gives back every byte but the written key's line (or the lines it adds), reads
  // back, and a second write of the same value changes nothing.
  FuzzCheck(document.Serialize() == bytes);
  document.Set(kKeys[1][0], kKeys[1][1], "5");
  const std::string written = document.Serialize();
  const IniDocument reread = IniDocument::Parse(written);
  FuzzCheck(reread.Serialize() == written);
  FuzzCheck(reread.Find(kKeys[1][0], kKeys[1][1]) == "5");
  size_t kept = 0;
  for (const IniDocument::Line& line : document.Lines()) {
    kept += line.origin != IniDocument::kNewLine ? 1 : 0;
  }
  FuzzCheck(kept + 1 >= IniDocument::Parse(bytes).Lines().size());
  FuzzCheck(!document.Set(kKeys[1][0], kKeys[1][1], "5"));
  FuzzCheck(document.Serialize() == written);

  CheckFileRoundTrip(bytes);
  return 0;
}
