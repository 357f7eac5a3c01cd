// The configuration dialog's platform-neutral part: which control shows which setting, how the
// controls are read back through the validation rules, and which link a click opens.
//
// The dialog's controls are reached through SettingsControls, so the same filling and reading
// serve every platform's dialog; the Windows adapter maps it to the dialog-item functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/clock_settings.h"

namespace poromeki {

// Control ids of the dialog template.
inline constexpr int32_t kIdBgmCheck = 1000;
inline constexpr int32_t kIdFireCheck = 1001;
inline constexpr int32_t kIdIntervalField = 1002;
inline constexpr int32_t kIdStepField = 1003;
inline constexpr int32_t kIdCopyrightText = 1007;
inline constexpr int32_t kIdVersionText = 1008;
inline constexpr int32_t kIdHomePageLink = 1009;
inline constexpr int32_t kIdMailLink = 1010;
inline constexpr int32_t kIdLayout12Hour = 1011;
inline constexpr int32_t kIdLayout24Hour = 1012;
inline constexpr int32_t kIdLayout24HourHM = 1013;
// The Windows dialog's monitor choice (its own group, below the others).
inline constexpr int32_t kIdMonitorsOneAcross = 1014;
inline constexpr int32_t kIdMonitorsEach = 1015;
inline constexpr int32_t kIdMonitorsMainOnly = 1016;

// Text buffers: a number field, a string-table entry or link text, and "mailto:" + address.
inline constexpr size_t kFieldTextSize = 32;
inline constexpr size_t kAboutTextSize = 100;
inline constexpr const char* kMailtoPrefix = "mailto:";
inline constexpr size_t kMailTargetSize = 7 + (kAboutTextSize - 1) + 1;

// The dialog's controls as the settings code sees them. Texts are code page 932.
class SettingsControls {
 public:
  virtual ~SettingsControls() = default;
  virtual void SetChecked(int32_t id, bool checked) = 0;
  virtual bool IsChecked(int32_t id) = 0;
  virtual void SetText(int32_t id, const char* text) = 0;
  // Copies the control's text into buffer, cut to size - 1 bytes and NUL-terminated.
  virtual void GetText(int32_t id, char* buffer, size_t size) = 0;
  // Shows one message owned by the dialog; returns when the user has closed it.
  virtual void ShowMessage(const char* text) = 0;
  // The width of the desktop in pixels.
  virtual int32_t DesktopWidth() = 0;
};

// Shows the record in the controls: one layout button checked (1013 for every value other than
// 1 and 2), the interval and step as decimal text, each check box checked exactly when its flag
// is 1.
void FillSettingsControls(const ClockSettings& settings, SettingsControls& controls);

// Reads the controls and applies the validation rules to the record, showing each rejection's
// message as it happens. The desktop width is asked only when the third layout is chosen.
void ReadSettingsControls(ClockSettings& settings, SettingsControls& controls);

// A field's text converted like atoi (leading white space, an optional sign, decimal digits up
// to the first other character; no digits give 0), looking at no more than the first 31 bytes.
// A number beyond 32 bits gives INT32_MAX or INT32_MIN.
int32_t FieldTextToInt(const char* text);

// Which link a WM_COMMAND-like notice from a control opens: only a single click (notification
// code 0) on one of the two link controls opens anything.
enum class LinkKind { None, HomePage, Mail };
LinkKind ClickedLink(int32_t controlId, uint32_t notifyCode);

// What the shell is asked to open for a link showing shownText: the text itself for the home
// page, "mailto:" followed by at most 99 bytes of it for the mail link. target holds at least
// kMailTargetSize bytes; it is always NUL-terminated.
void MakeLinkTarget(LinkKind link, const char* shownText, char* target, size_t size);

}  // namespace poromeki
