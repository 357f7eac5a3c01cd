// The rules applied to the configuration dialog's values when the user confirms it.
#pragma once

#include <cstdint>

#include "settings/clock_settings.h"

namespace poromeki {

// Which of the three layout buttons is chosen.
enum class LayoutChoice : int32_t { First = 1, Second = 2, Third = 3 };

struct ValidationInput {
  LayoutChoice layout;
  int32_t interval;  // as typed, converted like atoi
  int32_t step;      // as typed, converted like atoi
  bool bgmChecked;
  bool fireChecked;
  int32_t desktopWidth;  // pixels
};

// The rejection messages (code page 932).
inline constexpr const char* kResolutionMessage = "解像度エラー(1024×768以上)";
inline constexpr const char* kIntervalMessage = "表示間隔範囲エラー(5～100)";
inline constexpr const char* kSecondsStepMessage = "移動距離（横方向）エラー(0～5)";
inline constexpr const char* kBounceStepMessage = "移動距離（横方向）エラー(0～1)";

// Shows one rejection message (code page 932) and returns when the user has closed it.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void Show(const char* message) = 0;
};

// Applies the layout, interval, step and check-box rules in this order, changing the record in
// place and showing each rejection's message at once. A rejection never stops the rules.
void ApplyValidationRules(ClockSettings& settings, const ValidationInput& input,
                          MessageSink& messages);

}  // namespace poromeki
