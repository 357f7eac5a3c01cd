// The configuration dialog: a thin dialog procedure over the shared settings logic, the about
// area with its two underlined links, and the mascot cursor. Its code page 932 texts go to and
// come from Windows through the wide functions, so they read the same on every system.
#include "config_dialog.h"

#include <shellapi.h>

#include <cstdint>

#include "cp932_text.h"
#include "profile_store.h"
#include "settings/config_dialog_logic.h"
#include "settings/settings_store.h"

namespace poromeki {

namespace {

constexpr UINT kCopyrightString = 1;
constexpr UINT kVersionString = 2;
constexpr UINT kHomePageString = 3;
constexpr UINT kMailString = 4;
constexpr WORD kDialogCursor = 110;
constexpr COLORREF kLinkColour = 0x00FF0000;  // blue: red is the low byte

// The configuration process's records: the settings shown and saved, and the underlined font
// of each link control, made on its first paint and deleted with the dialog.
struct ConfigDialogState {
  ClockSettings settings;
  HFONT homePageFont = nullptr;
  HFONT mailFont = nullptr;
};
ConfigDialogState dialogState;

// The dialog items as the shared settings code sees them.
class DialogControls : public SettingsControls {
 public:
  explicit DialogControls(HWND dialog) : dialog_(dialog) {}
  void SetChecked(int32_t id, bool checked) override {
    CheckDlgButton(dialog_, id, checked ? BST_CHECKED : BST_UNCHECKED);
  }
  bool IsChecked(int32_t id) override { return IsDlgButtonChecked(dialog_, id) != 0; }
  void SetText(int32_t id, const char* text) override {
    SetDlgItemTextW(dialog_, id, Wide<kFieldTextSize>(text).text);
  }
  void GetText(int32_t id, char* buffer, size_t size) override {
    wchar_t text[kFieldTextSize] = {};
    GetDlgItemTextW(dialog_, id, text, kFieldTextSize);
    Cp932FromWide(text, buffer, size);
  }
  void ShowMessage(const char* text) override {
    MessageBoxW(dialog_, Wide<kAboutTextSize>(text).text, nullptr, 0x30);
  }
  int32_t DesktopWidth() override {
    RECT desktop{};
    GetClientRect(GetDesktopWindow(), &desktop);
    return desktop.right - desktop.left;
  }

 private:
  HWND dialog_;
};

HFONT& LinkFont(int controlId) {
  return controlId == kIdHomePageLink ? dialogState.homePageFont : dialogState.mailFont;
}

// The control's current font, underlined; the control draws with it from then on.
void MakeLinkFont(HWND dialog, int controlId) {
  HFONT& font = LinkFont(controlId);
  if (font != nullptr) {
    return;
  }
  LOGFONTW description{};
  HFONT current = reinterpret_cast<HFONT>(SendDlgItemMessageW(dialog, controlId, WM_GETFONT, 0, 0));
  GetObjectW(current, sizeof description, &description);
  description.lfUnderline = 1;
  font = CreateFontIndirectW(&description);
  SendDlgItemMessageW(dialog, controlId, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
}

void PaintLink(HWND dialog, int controlId, const wchar_t* text) {
  HWND control = GetDlgItem(dialog, controlId);
  // Setting the text has made the whole control due for painting on Windows; Wine's static
  // draws new text at once instead, which would leave this paint clipped away.
  InvalidateRect(control, nullptr, FALSE);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(control, &paint);
  HGDIOBJ kept = SelectObject(dc, LinkFont(controlId));
  SetTextColor(dc, kLinkColour);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetBkMode(dc, OPAQUE);
  TextOutW(dc, 0, 0, text, lstrlenW(text));
  SelectObject(dc, kept);
  EndPaint(control, &paint);
}

void DeleteLinkFonts() {
  for (HFONT* font : {&dialogState.homePageFont, &dialogState.mailFont}) {
    if (*font != nullptr) {
      DeleteObject(*font);
      *font = nullptr;
    }
  }
}

BOOL OnInitDialog(HWND dialog) {
  WinSettingsStore store;
  LoadSettings(dialogState.settings, store.Store());
  FillSettingsControls(dialog);
  return TRUE;
}

BOOL OnPaint(HWND dialog) {
  PAINTSTRUCT paint;
  BeginPaint(dialog, &paint);
  PaintAboutArea(dialog);
  EndPaint(dialog, &paint);
  return TRUE;
}

BOOL OnSetCursor() {
  SetDialogCursor();
  return TRUE;
}

BOOL OnCommand(HWND dialog, WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDOK: {
      ReadSettingsControls(dialog);
      WinSettingsStore store;
      SaveSettings(dialogState.settings, store.Store());
      EndDialog(dialog, 1);
      return TRUE;
    }
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
    default:
      return HandleLinkClick(dialog, wParam, lParam);
  }
}

// The controls are gone by now, so the fonts are no longer in use.
BOOL OnDestroy() {
  DeleteLinkFonts();
  return FALSE;
}

}  // namespace

void FillSettingsControls(HWND dialog) {
  DialogControls controls(dialog);
  FillSettingsControls(dialogState.settings, controls);
}

void ReadSettingsControls(HWND dialog) {
  DialogControls controls(dialog);
  ReadSettingsControls(dialogState.settings, controls);
}

void SetDialogCursor() {
  SetCursor(LoadCursorA(hMainInstance, MAKEINTRESOURCEA(kDialogCursor)));
}

void PaintAboutArea(HWND dialog) {
  ShowAboutText(dialog, kIdCopyrightText, kCopyrightString, false);
  ShowAboutText(dialog, kIdVersionText, kVersionString, false);
  ShowAboutText(dialog, kIdHomePageLink, kHomePageString, true);
  ShowAboutText(dialog, kIdMailLink, kMailString, true);
}

void ShowAboutText(HWND dialog, int controlId, UINT stringId, bool asLink) {
  if (asLink) {
    MakeLinkFont(dialog, controlId);
  }
  wchar_t text[kAboutTextSize] = {};
  LoadStringW(hMainInstance, stringId, text, kAboutTextSize);
  SetDlgItemTextW(dialog, controlId, text);
  if (asLink) {
    PaintLink(dialog, controlId, text);
  }
}

BOOL HandleLinkClick(HWND dialog, WPARAM wParam, LPARAM /*lParam*/) {
  const LinkKind link = ClickedLink(LOWORD(wParam), HIWORD(wParam));
  if (link == LinkKind::None) {
    return FALSE;
  }
  wchar_t text[kAboutTextSize] = {};
  GetDlgItemTextW(dialog, LOWORD(wParam), text, kAboutTextSize);
  char shown[kAboutTextSize];
  Cp932FromWide(text, shown, sizeof shown);
  char target[kMailTargetSize];
  MakeLinkTarget(link, shown, target, sizeof target);
  ShellExecuteW(dialog, nullptr, Wide<kMailTargetSize>(target).text, nullptr, nullptr,
                SW_SHOWNORMAL);
  return TRUE;
}

}  // namespace poromeki

BOOL WINAPI ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return poromeki::OnInitDialog(dialog);
    case WM_PAINT:
      return poromeki::OnPaint(dialog);
    case WM_SETCURSOR:
      return poromeki::OnSetCursor();
    case WM_COMMAND:
      return poromeki::OnCommand(dialog, wParam, lParam);
    case WM_DESTROY:
      return poromeki::OnDestroy();
    default:
      return FALSE;
  }
}

BOOL WINAPI RegisterDialogClasses(HANDLE /*instance*/) {
  return TRUE;
}
