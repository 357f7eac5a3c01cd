// Filling and reading the configuration dialog's controls, and choosing the link a click opens.
#include "settings/config_dialog_logic.h"

#include <cstdint>
#include "settings/number_text.h"
#include "settings/validation.h"

namespace poromeki {

namespace {

// The rule messages go straight to the dialog's message boxes.
class ControlsMessageSink : public MessageSink {
 public:
  // Holds a reference, so the controls must outlive the sink; ReadSettingsControls keeps it as a
  // local for one call.
  explicit ControlsMessageSink(SettingsControls& controls) : controls_(controls) {}
  void Show(const char* message) override { controls_.ShowMessage(message); }

 private:
  SettingsControls& controls_;
};

void SetNumberText(SettingsControls& controls, int32_t id, int32_t value) {
  char text[kFieldTextSize];
  NumberText(value, text, sizeof text);
  controls.SetText(id, text);
}

int32_t ReadNumberField(SettingsControls& controls, int32_t id) {
  // Starts zeroed, so a control that writes nothing reads as empty text and gives 0.
  char text[kFieldTextSize] = {};
  controls.GetText(id, text, sizeof text);
  text[kFieldTextSize - 1] = '\0';
  return FieldTextToInt(text);
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Copies at most size - 1 bytes of text to out and terminates it; returns the bytes copied.
size_t CopyCut(char* out, size_t size, const char* text) {
  if (size == 0) {
    return 0;
  }
  size_t length = 0;
  // The + 1 reserves the terminator's byte: with size 4, "mail" is copied as "mai" and 3 is
  // returned.
  while (length + 1 < size && text[length] != '\0') {
    out[length] = text[length];
    ++length;
  }
  out[length] = '\0';
  return length;
}

}  // namespace

void FillSettingsControls(const ClockSettings& settings, SettingsControls& controls) {
  controls.SetChecked(kIdLayout12Hour, settings.displayMode == Mode12Hour);
  controls.SetChecked(kIdLayout24Hour, settings.displayMode == Mode24Hour);
  controls.SetChecked(kIdLayout24HourHM,
                      settings.displayMode != Mode12Hour && settings.displayMode != Mode24Hour);
  SetNumberText(controls, kIdIntervalField, settings.interval);
  SetNumberText(controls, kIdStepField, settings.horizontalStep);
  controls.SetChecked(kIdBgmCheck, settings.bgmEnabled == 1);
  controls.SetChecked(kIdFireCheck, settings.fireOnTheHour == 1);
}

void ReadSettingsControls(ClockSettings& settings, SettingsControls& controls) {
  // Zeroed first, so desktopWidth stays 0 for the two layouts that do not ask for it.
  ValidationInput input{};
  if (controls.IsChecked(kIdLayout12Hour)) {
    input.layout = LayoutChoice::First;
  } else if (controls.IsChecked(kIdLayout24Hour)) {
    input.layout = LayoutChoice::Second;
  } else {
    // Also reached when no layout button is checked at all.
    input.layout = LayoutChoice::Third;
    input.desktopWidth = controls.DesktopWidth();
  }
  input.interval = ReadNumberField(controls, kIdIntervalField);
  input.step = ReadNumberField(controls, kIdStepField);
  input.bgmChecked = controls.IsChecked(kIdBgmCheck);
  input.fireChecked = controls.IsChecked(kIdFireCheck);
  ControlsMessageSink messages(controls);
  // The controls have all been read by now, and the record is handed over for changes here and
  // nowhere earlier in this function.
  ApplyValidationRules(settings, input, messages);
}

int32_t FieldTextToInt(const char* text) {
  // Blanks and the sign count towards this limit too, since one index runs through all three
  // scans.
  constexpr size_t kMaxChars = kFieldTextSize - 1;
  constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;  // magnitude of INT32_MIN
  size_t i = 0;
  while (i < kMaxChars && IsSpace(text[i])) {
    ++i;
  }
  bool negative = false;
  if (i < kMaxChars && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t magnitude = 0;
  for (; i < kMaxChars && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    // Clamping at every digit bounds the next step: 2147483648 * 10 + 9 is 21474836489, which fits
    // easily in 64 bits. The clamp value is one above INT32_MAX, so a negative result reaches
    // INT32_MIN exactly and a positive one is cut at the return.
    if (magnitude > kLimit) {
      magnitude = kLimit;  // stays far below the 64-bit range
    }
  }
  if (negative) {
    return static_cast<int32_t>(-magnitude);
  }
  return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

LinkKind ClickedLink(int32_t controlId, uint32_t notifyCode) {
  if (notifyCode != 0) {
    return LinkKind::None;
  }
  if (controlId == kIdHomePageLink) {
    return LinkKind::HomePage;
  }
  if (controlId == kIdMailLink) {
    return LinkKind::Mail;
  }
  return LinkKind::None;
}

void MakeLinkTarget(LinkKind link, const char* shownText, char* target, size_t size) {
  if (size == 0) {
    return;
  }
  // Gives LinkKind::None an empty target instead of leaving the caller's old bytes.
  target[0] = '\0';
  char shown[kAboutTextSize];
  // The cut to 99 bytes happens before the link kind is looked at, so it holds for the home page
  // as well.
  CopyCut(shown, sizeof shown, shownText);
  if (link == LinkKind::HomePage) {
    CopyCut(target, size, shown);
  } else if (link == LinkKind::Mail) {
    const size_t prefix = CopyCut(target, size, kMailtoPrefix);
    // The prefix length leaves out the terminator, so the address starts on top of it, at offset 7
    // when the prefix fits. CopyCut returns at most size - 1, so at least one byte remains here
    // for the new terminator.
    CopyCut(target + prefix, size - prefix, shown);
  }
}

}  // namespace poromeki
