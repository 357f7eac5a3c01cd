// The configuration dialog's confirmation rules: layout, interval, step and the two check boxes.
//
// The step is judged by the layout the clock ends up with after the layout rule. The seconds
// layouts (Mode12Hour and Mode24Hour) move the same way, re-entering at the right edge, so both
// take a step of 0..5 and keep the old step on a rejection. Every other value is drawn as the
// hours-and-minutes layout, which bounces, so it takes 0..1 and falls back to 1.
#include "settings/validation.h"

namespace poromeki {

namespace {

constexpr int32_t kMinimumDesktopWidth = 1024;
constexpr int32_t kMinimumInterval = 5;
constexpr int32_t kMaximumInterval = 100;
constexpr int32_t kMaximumSecondsStep = 5;
constexpr int32_t kMaximumBounceStep = 1;

void ApplyLayoutRule(ClockSettings& settings, const ValidationInput& input, MessageSink& messages) {
  switch (input.layout) {
    case LayoutChoice::First:
      settings.displayMode = Mode12Hour;
      break;
    case LayoutChoice::Second:
      settings.displayMode = Mode24Hour;
      break;
    case LayoutChoice::Third:
      if (input.desktopWidth >= kMinimumDesktopWidth) {
        settings.displayMode = Mode24HourHM;
      } else {
        messages.Show(kResolutionMessage);
      }
      break;
  }
}

void ApplyIntervalRule(ClockSettings& settings, int32_t interval, MessageSink& messages) {
  if (interval >= kMinimumInterval && interval <= kMaximumInterval) {
    settings.interval = interval;
  } else {
    messages.Show(kIntervalMessage);
  }
}

void ApplyStepRule(ClockSettings& settings, int32_t step, MessageSink& messages) {
  const bool secondsLayout =
      settings.displayMode == Mode12Hour || settings.displayMode == Mode24Hour;
  if (secondsLayout) {
    if (step >= 0 && step <= kMaximumSecondsStep) {
      settings.horizontalStep = step;
    } else {
      messages.Show(kSecondsStepMessage);
    }
  } else {
    if (step >= 0 && step <= kMaximumBounceStep) {
      settings.horizontalStep = step;
    } else {
      messages.Show(kBounceStepMessage);
      settings.horizontalStep = 1;
    }
  }
}

}  // namespace

void ApplyValidationRules(ClockSettings& settings, const ValidationInput& input,
                          MessageSink& messages) {
  ApplyLayoutRule(settings, input, messages);
  ApplyIntervalRule(settings, input.interval, messages);
  ApplyStepRule(settings, input.step, messages);
  settings.bgmEnabled = input.bgmChecked ? 1 : 0;
  settings.fireOnTheHour = input.fireChecked ? 1 : 0;
}

}  // namespace poromeki
