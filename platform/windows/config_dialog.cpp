// The configuration dialog: a thin dialog procedure over the shared settings logic, the about
// area with its two underlined links, and the mascot cursor. Its code page 932 texts go to and
// come from Windows through the wide functions, so they read the same on every system.
#include "config_dialog.h"

#include <commctrl.h>
#include <shellapi.h>

#include <climits>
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
constexpr UINT kAfterDpiChange = WM_APP + 1;  // posted once the system has rescaled the dialog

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

// The text a control shows once the dialog is up: the about area's string for its controls
// (painted in later), else its own.
int ShownText(HWND control, wchar_t* text, int size) {
  const int id = GetDlgCtrlID(control);
  const int aboutIds[] = {kIdCopyrightText, kIdVersionText, kIdHomePageLink, kIdMailLink};
  const UINT aboutStrings[] = {kCopyrightString, kVersionString, kHomePageString, kMailString};
  for (int i = 0; i < 4; ++i) {
    if (id == aboutIds[i])
      return LoadStringW(hMainInstance, aboutStrings[i], text, size);
  }
  return GetWindowTextW(control, text, size);
}

bool IsClass(HWND window, const wchar_t* name) {
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  return lstrcmpiW(className, name) == 0;
}

// The width the control needs to show all of its text on one line, or 0 for a control whose
// width is not its text's (edit fields, icons, group boxes, push buttons).
int NeededWidth(HWND control) {
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  if (IsClass(control, L"Button")) {
    const LONG kind = style & BS_TYPEMASK;
    if (kind != BS_CHECKBOX && kind != BS_AUTOCHECKBOX && kind != BS_RADIOBUTTON &&
        kind != BS_AUTORADIOBUTTON)
      return 0;
    SIZE ideal{};  // the box and the text, as the control lays them out
    return SendMessageW(control, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)) ? ideal.cx
                                                                                        : 0;
  }
  if (!IsClass(control, L"Static") || (style & SS_TYPEMASK) != SS_LEFT)
    return 0;
  wchar_t text[kAboutTextSize] = {};
  const int length = ShownText(control, text, kAboutTextSize);
  if (length <= 0)
    return 0;
  SIZE extent{};
  const HDC dc = GetDC(control);
  const HGDIOBJ kept =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  GetTextExtentPoint32W(dc, text, length, &extent);
  SelectObject(dc, kept);
  ReleaseDC(control, dc);
  return extent.cx;
}

RECT PlaceInDialog(HWND dialog, HWND control) {
  RECT place{};
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

bool IsGroupBox(HWND control) {
  return IsClass(control, L"Button") &&
         (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// How far right a control at `place` may reach: to the next control on its lines, else inside
// the group box that holds it, else to the dialog's edge; `atEdge` tells which of the last two.
LONG RightLimit(HWND dialog, HWND control, const RECT& place, const RECT& margin, bool& atEdge) {
  RECT client{};
  GetClientRect(dialog, &client);
  LONG edge = client.right - margin.left;
  LONG sibling = LONG_MAX;
  for (HWND other = GetWindow(dialog, GW_CHILD); other != nullptr;
       other = GetWindow(other, GW_HWNDNEXT)) {
    const RECT beside = PlaceInDialog(dialog, other);
    if (other == control || beside.bottom <= place.top || beside.top >= place.bottom)
      continue;
    if (IsGroupBox(other) && beside.left <= place.left && beside.right >= place.right)
      edge = beside.right - margin.left < edge ? beside.right - margin.left : edge;
    else if (beside.left >= place.right && beside.left - margin.right < sibling)
      sibling = beside.left - margin.right;
  }
  atEdge = edge <= sibling;
  return atEdge ? edge : sibling;
}

// Makes room for each text control that its text, in the font of the dialog at its DPI, would
// overrun (the template's sizes are in dialog units, and text does not scale exactly with
// them): the control is widened up to the next control on its lines, or to the edge of its
// group box or the dialog; where the edge is too near, the dialog and its group boxes first grow
// by what the widest such control lacks.
void FitTextControls(HWND dialog) {
  RECT margin{2, 0, 1, 0};
  MapDialogRect(dialog, &margin);
  LONG grow = 0;
  for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr;
       control = GetWindow(control, GW_HWNDNEXT)) {
    const RECT place = PlaceInDialog(dialog, control);
    bool atEdge = false;
    const LONG lacking =
        place.left + NeededWidth(control) - RightLimit(dialog, control, place, margin, atEdge);
    if (atEdge && lacking > grow)
      grow = lacking;
  }
  if (grow > 0) {
    RECT client{}, frame{};
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &frame);
    for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr;
         control = GetWindow(control, GW_HWNDNEXT)) {
      const RECT place = PlaceInDialog(dialog, control);
      if (IsGroupBox(control) && place.right + 2 * margin.left >= client.right)
        SetWindowPos(control, nullptr, 0, 0, place.right - place.left + grow,
                     place.bottom - place.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left + grow, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr;
       control = GetWindow(control, GW_HWNDNEXT)) {
    const RECT place = PlaceInDialog(dialog, control);
    const int needed = NeededWidth(control);
    if (needed <= place.right - place.left)
      continue;
    bool atEdge = false;
    const LONG limit = RightLimit(dialog, control, place, margin, atEdge);
    const LONG width = place.left + needed <= limit ? needed : limit - place.left;
    if (width > place.right - place.left)
      SetWindowPos(control, nullptr, 0, 0, width, place.bottom - place.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

BOOL OnInitDialog(HWND dialog) {
  WinSettingsStore store;
  LoadSettings(dialogState.settings, store.Store());
  FillSettingsControls(dialog);
  FitTextControls(dialog);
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

// On a monitor of another DPI the system has scaled the dialog, its controls and its font; the
// link fonts are made again from the new dialog font at the next paint, and the texts fitted.
BOOL OnAfterDpiChange(HWND dialog) {
  const WPARAM font = static_cast<WPARAM>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  for (int controlId : {kIdHomePageLink, kIdMailLink}) {
    if (LinkFont(controlId) != nullptr)
      SendDlgItemMessageW(dialog, controlId, WM_SETFONT, font, 0);
  }
  DeleteLinkFonts();
  FitTextControls(dialog);
  InvalidateRect(dialog, nullptr, TRUE);
  return TRUE;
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
    case WM_DPICHANGED:  // the system's own scaling of a per-monitor aware dialog comes first
      PostMessageW(dialog, poromeki::kAfterDpiChange, 0, 0);
      return FALSE;
    case poromeki::kAfterDpiChange:
      return poromeki::OnAfterDpiChange(dialog);
    default:
      return FALSE;
  }
}

BOOL WINAPI RegisterDialogClasses(HANDLE /*instance*/) {
  return TRUE;
}
