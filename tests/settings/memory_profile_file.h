// A settings file in memory for the store tests: its bytes (or none) and how often it was
// replaced.
#pragma once

#include <optional>
#include <string>

#include "settings/ini_document.h"

namespace poromeki::testing {

class MemoryProfileFile : public ProfileFile {
 public:
  MemoryProfileFile() = default;
  explicit MemoryProfileFile(std::string initial) : bytes(std::move(initial)) {}

  std::optional<std::string> Read() override { return bytes; }
  void Replace(const IniDocument& document) override {
    bytes = document.Serialize();
    ++replacements;
  }

  std::optional<std::string> bytes;
  int replacements = 0;
};

// The saver's file as a save of the defaults writes it where none existed.
inline const std::string kFreshSettingsFile =
    "[時刻表示]\r\n１２時間表示=1\r\n[表示間隔]\r\nインターバル(*100msec)=5\r\n"
    "[移動距離]\r\n横方向(*32Pixel)=1\r\n[ＢＧＭ]\r\nＢＧＭあり=1\r\nＢＧＭタイトル=ポロメキ."
    "mid\r\n"
    "[ぴもすけの踊り方]\r\n毎時００分に火を噴く=1\r\n";

}  // namespace poromeki::testing
