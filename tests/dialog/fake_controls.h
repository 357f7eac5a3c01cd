// A dialog without a window: the controls' states in maps, every call recorded in order.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "settings/config_dialog_logic.h"

namespace poromeki {

class FakeControls : public SettingsControls {
 public:
  std::map<int32_t, bool> checked;
  std::map<int32_t, std::string> texts;
  std::vector<std::string> messages;
  std::vector<std::string> calls;  // "check 1011 1", "read 1002", "desktop", "message ..."
  int32_t desktopWidth = 1024;

  void SetChecked(int32_t id, bool on) override {
    calls.push_back("check " + std::to_string(id) + (on ? " 1" : " 0"));
    checked[id] = on;
  }
  bool IsChecked(int32_t id) override {
    calls.push_back("is-checked " + std::to_string(id));
    return checked[id];
  }
  void SetText(int32_t id, const char* text) override {
    calls.push_back("set " + std::to_string(id));
    texts[id] = text;
  }
  // Cuts like the platform does: at most size - 1 bytes, always terminated.
  void GetText(int32_t id, char* buffer, size_t size) override {
    calls.push_back("read " + std::to_string(id));
    const std::string& text = texts[id];
    const size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
  }
  void ShowMessage(const char* text) override {
    calls.push_back("message");
    messages.push_back(text);
  }
  int32_t DesktopWidth() override {
    calls.push_back("desktop");
    return desktopWidth;
  }
};

}  // namespace poromeki
