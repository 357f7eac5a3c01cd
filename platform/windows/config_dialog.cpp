// The configuration dialog: a thin dialog procedure over the shared settings logic, the about
// area with its two underlined links, the mascot icon and cursor, and the fitting of every text
// into its control. Its code page 932 texts go to and come from Windows through the wide
// functions, so they read the same on every system. A Japanese user sees template 2003 and its
// texts as they are; every other user an English copy of it (see ConfigureDialogTemplate).
#include "config_dialog.h"

#include <commctrl.h>
#include <shellapi.h>

#include <climits>
#include <cstdint>
#include <string_view>

#include "bitmap_frame_loader.h"
#include "cp932_text.h"
#include "host.h"
#include "profile_store.h"
#include "saver/saver_window.h"
#include "settings/config_dialog_logic.h"
#include "settings/settings_store.h"
#include "user_language.h"
#include "window_dpi.h"

namespace poromeki {

namespace {

constexpr UINT kVersionString = 2;  // (1 is the saver's name)
constexpr UINT kHomePageString = 3;
constexpr UINT kMailString = 4;
constexpr UINT kCopyrightString = 5;
constexpr WORD kDialogCursor = 110;
constexpr COLORREF kLinkColour = 0x00FF0000;  // blue: red is the low byte
constexpr UINT kAfterDpiChange = WM_APP + 1;  // posted once the system has rescaled the dialog
constexpr WORD kDialogIcon = 102;
constexpr int kIconSize = 32;            // the icon's image, as the resource has it
constexpr size_t kTemplateWords = 2048;  // room for the English template (16-bit words)
constexpr const char* kShellDialogFont = "MS Shell Dlg 2";
constexpr WORD kShellDialogPoints = 8;

// The configuration process's records: the settings shown and saved, the underlined font of each
// link control, made on its first paint and deleted with the dialog, and the icon drawn at the
// dialog's DPI where it is not the resource's own (deleted with the dialog too).
struct ConfigDialogState {
  ClockSettings settings;
  HFONT homePageFont = nullptr;
  HFONT mailFont = nullptr;
  HICON icon = nullptr;
  WNDPROC staticProc = nullptr;  // the links' own window procedure, under LinkProc
};
ConfigDialogState dialogState;

// ---- the template in the user's language ---------------------------------------------------

// The English text of each item of template 2003, in template order, with the byte of it the
// item's mnemonic marks (an '&' is put before it; -1 for none): null where the template's own text
// stays ("OK", "BGM", the units, the labels of the about area) or the item shows a resource (the
// icon); the about area's placeholders are left empty (the first paint fills them). The buttons
// and boxes have mnemonics; the labels, which come after the fields in the template's order and
// so could not hand the focus on to them, have none.
struct EnglishItem {
  const char* text;
  int mnemonic;
};
constexpr EnglishItem kEnglishItems[] = {
    {nullptr, -1},                        // OK
    {kTextCancel.english, 0},             // &Cancel
    {kTextLayout12Hour.english, 0},       // &12 hours
    {kTextLayout24Hour.english, 1},       // 2&4 hours
    {kTextLayout24HourHM.english, 10},    // 24 hours (&h:m)
    {nullptr, -1},                        // the interval field
    {nullptr, -1},                        // the step field
    {kTextBgm.english, 5},                // Play &BGM
    {kTextFire.english, 8},               // Breathe &fire on the hour
    {kTextInterval.english, -1},          //
    {nullptr, -1},                        // the icon
    {"", -1},                             // the copyright notice
    {nullptr, -1},                        // [*100msec]
    {nullptr, -1},                        // URL:
    {nullptr, -1},                        // E-mail:
    {nullptr, -1},                        // Version:
    {kTextName.english, -1},              //
    {kTextStep.english, -1},              //
    {nullptr, -1},                        // [*32pixel]
    {nullptr, -1},                        // the group box
    {"", -1},                             // the version
    {"", -1},                             // the home page
    {"", -1},                             // the e-mail address
    {kTextLayout.english, -1},            //
    {nullptr, -1},                        // BGM
    {kTextDance.english, -1},             //
    {kTextMonitorsOneAcross.english, 0},  // &One clock across all monitors
    {kTextMonitorsEach.english, 11},      // A clock on &each monitor
    {kTextMonitorsMainOnly.english, 0},   // &Main monitor only
    {kTextMonitors.english, -1},          // the monitor choice's group box
};
// Every mnemonic marks a letter or digit of its text, and no two mark the same one (ASCII case
// aside).
constexpr bool MnemonicsDistinct() {
  char seen[sizeof kEnglishItems / sizeof kEnglishItems[0]] = {};
  size_t count = 0;
  for (const EnglishItem& item : kEnglishItems) {
    if (item.mnemonic < 0)
      continue;
    if (std::string_view(item.text).size() <= static_cast<size_t>(item.mnemonic))
      return false;
    char c = item.text[item.mnemonic];
    c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
      return false;
    for (size_t i = 0; i < count; ++i) {
      if (seen[i] == c)
        return false;
    }
    seen[count++] = c;
  }
  return true;
}
static_assert(MnemonicsDistinct(), "each mnemonic a letter or digit of its text, none twice");
constexpr WORD kTemplateItems = sizeof kEnglishItems / sizeof kEnglishItems[0];

// Copies template 2003 (an extended dialog template, DLGTEMPLATEEX) into `out` field by field
// with the English texts in place of the Japanese ones and the system's dialog font: DS_SHELLFONT
// with "MS Shell Dlg 2", 8 points. Everything else (styles, ids, places, sizes) is the template's.
// The template is the program's own; a copy that would not fit `out`, or a template of another
// shape, gives false.
class EnglishTemplate {
 public:
  EnglishTemplate(const WORD* in, WORD* out) : in_(in), out_(out), begin_(out), inBegin_(in) {}

  bool Make() {
    Copy(4);  // version, signature, help id
    Copy(2);  // extended style
    const DWORD style = in_[0] | (static_cast<DWORD>(in_[1]) << 16);
    in_ += 2;
    Put(LOWORD(style | DS_SHELLFONT));
    Put(HIWORD(style | DS_SHELLFONT));
    const WORD items = *in_;
    if (items != kTemplateItems || (style & DS_SETFONT) == 0)
      return false;
    Copy(5);             // item count, x, y, width, height
    CopyNameOrNumber();  // menu
    CopyNameOrNumber();  // class
    PutText(kTextCaption.english);
    ++in_;  // the template's point size
    Put(kShellDialogPoints);
    Copy(2);  // weight, italic and character set
    PutText(kShellDialogFont);
    for (WORD item = 0; item < items; ++item) {
      Align();
      Copy(12);            // help id, extended style, style, x, y, width, height, id
      CopyNameOrNumber();  // the class
      if (*in_ == 0xFFFF)
        Copy(2);  // a resource by number (the icon)
      else if (kEnglishItems[item].text != nullptr)
        PutText(kEnglishItems[item].text, kEnglishItems[item].mnemonic);
      else
        CopyText();
      Copy(1 + (*in_ + 1) / 2);  // the creation data: its size, then its bytes
    }
    return out_ - begin_ <= static_cast<ptrdiff_t>(kTemplateWords);
  }

 private:
  void Put(WORD word) {
    if (out_ - begin_ < static_cast<ptrdiff_t>(kTemplateWords))
      *out_ = word;
    ++out_;
  }
  void Copy(size_t words) {
    for (; words > 0; --words) Put(*in_++);
  }
  void CopyText() {
    WORD c;
    do {
      Put(c = *in_++);
    } while (c != 0);
  }
  // A name (a text, empty for none or the default) or a number (0xFFFF and the number).
  void CopyNameOrNumber() {
    if (*in_ == 0xFFFF)
      Copy(2);
    else
      CopyText();
  }
  // Puts an ASCII text (the English texts of the list are ASCII) in place of the template's,
  // with an '&' before its byte `mnemonic` (none for -1).
  void PutText(const char* text, int mnemonic = -1) {
    while (*in_++ != 0) {
    }
    for (int at = 0; text[at] != '\0'; ++at) {
      if (at == mnemonic)
        Put('&');
      Put(static_cast<unsigned char>(text[at]));
    }
    Put(0);
  }
  // Items start on 32-bit boundaries, in the template and in the copy.
  void Align() {
    if ((in_ - inBegin_) % 2 != 0)
      ++in_;
    if ((out_ - begin_) % 2 != 0)
      Put(0);
  }

  const WORD* in_;
  WORD* out_;
  WORD* begin_;
  const WORD* inBegin_;
};

// The text of string-table entry `stringId` in the user's language (the copyright notice is the
// only one with words); returns its length.
int AboutText(UINT stringId, wchar_t* text, int size) {
  if (stringId == kCopyrightString && !UserReadsJapanese()) {
    WideFromCp932(kTextCopyright.english, text, static_cast<size_t>(size));
    return lstrlenW(text);
  }
  return LoadStringW(hMainInstance, stringId, text, size);
}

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
    MessageBoxW(dialog_, Wide<kAboutTextSize>(UserMessage(text)).text, nullptr, 0x30);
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

// The links' colour: blue, or in high contrast the system's colour for links (COLOR_HOTLIGHT).
COLORREF LinkColour() {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof contrast;
  const bool high = SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
                    (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
  return high ? GetSysColor(COLOR_HOTLIGHT) : kLinkColour;
}

void PaintLink(HWND dialog, int controlId, const wchar_t* text) {
  HWND control = GetDlgItem(dialog, controlId);
  // Setting the text has made the whole control due for painting on Windows; Wine's static
  // draws new text at once instead, which would leave this paint clipped away.
  InvalidateRect(control, nullptr, FALSE);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(control, &paint);
  HGDIOBJ kept = SelectObject(dc, LinkFont(controlId));
  SetTextColor(dc, LinkColour());
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetBkMode(dc, OPAQUE);
  const int length = lstrlenW(text);
  TextOutW(dc, 0, 0, text, length);
  // The link with the keyboard's focus shows the focus rectangle around its text.
  RECT focus{};
  GetClientRect(control, &focus);
  SIZE extent{};
  if (GetFocus() == control && GetTextExtentPoint32W(dc, text, length, &extent)) {
    focus.right = extent.cx < focus.right ? extent.cx : focus.right;
    DrawFocusRect(dc, &focus);
  }
  SelectObject(dc, kept);
  EndPaint(control, &paint);
}

// The links by keyboard: each is a tab stop; Enter or Space opens it as a click does, and taking
// or losing the focus repaints the about area (its focus rectangle).
LRESULT CALLBACK LinkProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: {
      const MSG* key = reinterpret_cast<const MSG*>(lParam);
      if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_RETURN)
        return DLGC_WANTMESSAGE;
      break;
    }
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_SPACE) {
        SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), STN_CLICKED),
                     reinterpret_cast<LPARAM>(control));
        return 0;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(GetParent(control), nullptr, FALSE);
      break;
    default:
      break;
  }
  return CallWindowProcW(dialogState.staticProc, control, message, wParam, lParam);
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
      return AboutText(aboutStrings[i], text, size);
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

// The group box that holds a control at `place` (its upper-left corner lies inside), or null.
HWND GroupOf(HWND dialog, const RECT& place) {
  for (HWND other = GetWindow(dialog, GW_CHILD); other != nullptr;
       other = GetWindow(other, GW_HWNDNEXT)) {
    const RECT box = PlaceInDialog(dialog, other);
    if (IsGroupBox(other) && place.left > box.left && place.top > box.top &&
        place.left < box.right && place.top < box.bottom)
      return other;
  }
  return nullptr;
}

void Resize(HWND window, LONG width, LONG height) {
  SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Keeps every control inside its group box and the dialog, with the margin beside it: a box
// grows by what its controls lack, and the dialog by what its own controls or its boxes lack. A
// box that reaches the dialog's edge keeps its gap to it (it grows with the dialog), so a dialog
// whose controls all fit keeps the template's size.
void GrowToHold(HWND dialog, const RECT& margin) {
  RECT client{}, frame{};
  GetClientRect(dialog, &client);
  GetWindowRect(dialog, &frame);
  LONG right = client.right;              // the edge the dialog needs
  for (int pass = 0; pass < 2; ++pass) {  // what is lacking, then the boxes' new sizes
    for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr;
         control = GetWindow(control, GW_HWNDNEXT)) {
      const RECT place = PlaceInDialog(dialog, control);
      if (!IsGroupBox(control)) {
        if (GroupOf(dialog, place) == nullptr && place.right + margin.left > right)
          right = place.right + margin.left;
        continue;
      }
      LONG lacking = 0;
      for (HWND member = GetWindow(dialog, GW_CHILD); member != nullptr;
           member = GetWindow(member, GW_HWNDNEXT)) {
        const RECT held = PlaceInDialog(dialog, member);
        if (GroupOf(dialog, held) == control && held.right + margin.left - place.right > lacking)
          lacking = held.right + margin.left - place.right;
      }
      const bool atEdge = place.right + 2 * margin.left >= client.right;
      if (pass == 0) {
        const LONG edge = atEdge ? client.right + lacking : place.right + lacking + margin.left;
        right = edge > right ? edge : right;
        continue;
      }
      const LONG grow = atEdge ? right - client.right : lacking;
      if (grow > 0)
        Resize(control, place.right - place.left + grow, place.bottom - place.top);
    }
  }
  if (right > client.right)
    Resize(dialog, frame.right - frame.left + right - client.right, frame.bottom - frame.top);
}

// The control to the right of `place` on its lines (the nearest one), or null.
HWND RightNeighbour(HWND dialog, HWND control, const RECT& place) {
  HWND nearest = nullptr;
  LONG nearestLeft = LONG_MAX;
  for (HWND other = GetWindow(dialog, GW_CHILD); other != nullptr;
       other = GetWindow(other, GW_HWNDNEXT)) {
    const RECT beside = PlaceInDialog(dialog, other);
    if (other == control || IsGroupBox(other) || beside.bottom <= place.top ||
        beside.top >= place.bottom || beside.left < place.right || beside.left >= nearestLeft)
      continue;
    nearest = other;
    nearestLeft = beside.left;
  }
  return nearest;
}

// Moves right by `shift` every control of the group box (or of the area outside every box) that
// starts at `from` or to the right of it, so that a column moves as a whole.
void ShiftColumn(HWND dialog, HWND group, LONG from, LONG shift) {
  for (HWND other = GetWindow(dialog, GW_CHILD); other != nullptr;
       other = GetWindow(other, GW_HWNDNEXT)) {
    const RECT place = PlaceInDialog(dialog, other);
    if (IsGroupBox(other) || place.left < from || GroupOf(dialog, place) != group)
      continue;
    SetWindowPos(other, nullptr, place.left + shift, place.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Makes room for each text control that its text, in its font at the dialog's DPI, would overrun
// (the template's sizes are in dialog units, and no font's text scales exactly with them): the
// control is widened to its text; where the next control on its lines is in the way, that
// control's column (it and every control of the same group box that starts at or right of it)
// moves right by what is lacking; and the group box and the dialog grow to hold what now reaches
// past their right edges. Moving a column only widens gaps, so one pass settles every control.
void FitTextControls(HWND dialog) {
  RECT margin{2, 0, 1, 0};
  MapDialogRect(dialog, &margin);
  for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr;
       control = GetWindow(control, GW_HWNDNEXT)) {
    const RECT place = PlaceInDialog(dialog, control);
    const int needed = NeededWidth(control);
    if (needed <= place.right - place.left)
      continue;
    if (const HWND next = RightNeighbour(dialog, control, place)) {
      const LONG nextLeft = PlaceInDialog(dialog, next).left;
      const LONG lacking = place.left + needed + margin.right - nextLeft;
      if (lacking > 0)
        ShiftColumn(dialog, GroupOf(dialog, place), nextLeft, lacking);
    }
    Resize(control, needed, place.bottom - place.top);
  }
  GrowToHold(dialog, margin);
}

// Shows the program's icon in the icon control at the dialog's DPI: at 144 DPI and above its
// 32 x 32 image enlarged by the sprites' whole factor, nearest neighbour (the resource's own icon,
// which the template shows, below that); the control grows where it is too small to show it
// whole (the template's 20 dialog units are less than 32 pixels in a small font).
void ShowIconAtDpi(HWND dialog) {
  const int32_t scale = SpriteScaleForDpi(WindowDpi(dialog));
  HWND control = nullptr;
  for (HWND other = GetWindow(dialog, GW_CHILD); other != nullptr;
       other = GetWindow(other, GW_HWNDNEXT)) {
    if (IsClass(other, L"Static") && (GetWindowLongW(other, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
      control = other;
  }
  if (control == nullptr)
    return;
  if (scale > 1 || dialogState.icon != nullptr) {
    const HICON source = static_cast<HICON>(LoadImageW(hMainInstance, MAKEINTRESOURCEW(kDialogIcon),
                                                       IMAGE_ICON, kIconSize, kIconSize, 0));
    ICONINFO parts{};
    HICON icon = nullptr;
    if (source != nullptr && GetIconInfo(source, &parts)) {
      ICONINFO scaled = parts;
      scaled.hbmColor = ScaledCopy(parts.hbmColor, scale);
      scaled.hbmMask = ScaledCopy(parts.hbmMask, scale);
      if (scaled.hbmColor != nullptr && scaled.hbmMask != nullptr)
        icon = CreateIconIndirect(&scaled);
      for (HBITMAP bitmap : {parts.hbmColor, parts.hbmMask, scaled.hbmColor, scaled.hbmMask}) {
        if (bitmap != nullptr)
          DeleteObject(bitmap);
      }
    }
    if (source != nullptr)
      DestroyIcon(source);
    if (icon != nullptr) {
      SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
      if (dialogState.icon != nullptr)
        DestroyIcon(dialogState.icon);
      dialogState.icon = icon;
    }
  }
  RECT client{}, frame{};
  GetClientRect(control, &client);
  GetWindowRect(control, &frame);
  const LONG side = kIconSize * scale;
  if (client.right < side || client.bottom < side)
    Resize(control, frame.right - frame.left + (side > client.right ? side - client.right : 0),
           frame.bottom - frame.top + (side > client.bottom ? side - client.bottom : 0));
}

// The monitor choice's buttons, in the order of MonitorChoice from one across on.
constexpr int kMonitorButtons[] = {kIdMonitorsOneAcross, kIdMonitorsEach, kIdMonitorsMainOnly};

void FillMonitorChoice(HWND dialog) {
  const MonitorChoice shown = EffectiveMonitors(dialogState.settings, kWindowsMonitors);
  CheckRadioButton(dialog, kIdMonitorsOneAcross, kIdMonitorsMainOnly,
                   kMonitorButtons[shown - MonitorsOneAcross]);
}

void ReadMonitorChoice(HWND dialog) {
  for (int i = 0; i < 3; ++i) {
    if (IsDlgButtonChecked(dialog, kMonitorButtons[i]) == BST_CHECKED)
      ChooseMonitors(dialogState.settings, static_cast<MonitorChoice>(MonitorsOneAcross + i),
                     kWindowsMonitors);
  }
}

BOOL OnInitDialog(HWND dialog) {
  for (int controlId : {kIdHomePageLink, kIdMailLink}) {
    dialogState.staticProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        GetDlgItem(dialog, controlId), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LinkProc)));
  }
  WinSettingsStore store;
  LoadSettings(dialogState.settings, store.Store());
  FillSettingsControls(dialog);
  FillMonitorChoice(dialog);
  ShowIconAtDpi(dialog);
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

// "The settings could not be saved...", the file's full name and the reason, in the user's
// language.
void ShowSaveFailure(HWND dialog, const WinSettingsStore& store) {
  const SystemText* reason = &kTextSaveNotWritten;
  switch (store.Problem()) {
    case SaveProblem::ReadOnly:
      reason = &kTextSaveReadOnly;
      break;
    case SaveProblem::ByteOrderMark:
      reason = &kTextSaveByteOrderMark;
      break;
    case SaveProblem::Unreadable:
      reason = &kTextSaveUnreadable;
      break;
    default:
      break;
  }
  wchar_t message[3 * kAboutTextSize + 2 * 260];
  WideFromCp932(UserText(kTextSaveFailedMessage), message, kAboutTextSize);
  lstrcatW(message, L"\n\n");
  lstrcatW(message, store.Path());
  lstrcatW(message, L"\n");
  const int used = lstrlenW(message);
  WideFromCp932(UserText(*reason), message + used, sizeof message / sizeof message[0] - used);
  MessageBoxW(dialog, message, nullptr, 0x30);
}

BOOL OnCommand(HWND dialog, WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDOK: {
      ReadSettingsControls(dialog);
      ReadMonitorChoice(dialog);
      WinSettingsStore store;
      SaveSettings(dialogState.settings, store.Store());
      // A save that did not reach the file is said so, with the file and why, and the dialog
      // stays: the user may put the file right and press OK again, or cancel.
      if (store.SaveFailed()) {
        ShowSaveFailure(dialog, store);
        return TRUE;
      }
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
  ShowIconAtDpi(dialog);
  FitTextControls(dialog);
  InvalidateRect(dialog, nullptr, TRUE);
  return TRUE;
}

// The controls are gone by now, so the fonts and the icon are no longer in use.
BOOL OnDestroy() {
  DeleteLinkFonts();
  if (dialogState.icon != nullptr) {
    DestroyIcon(dialogState.icon);
    dialogState.icon = nullptr;
  }
  return FALSE;
}

}  // namespace

INT_PTR RunConfigureDialog(HINSTANCE instance, HWND owner) {
  const HRSRC found =
      FindResourceW(instance, MAKEINTRESOURCEW(DLG_SCRNSAVECONFIGURE), MAKEINTRESOURCEW(5));
  const auto* own = found != nullptr
                        ? static_cast<const WORD*>(LockResource(LoadResource(instance, found)))
                        : nullptr;
  if (own == nullptr)
    return -1;
  // The system reads the template only while it makes the dialog.
  WORD english[kTemplateWords];
  const bool inEnglish = !UserReadsJapanese() && EnglishTemplate(own, english).Make();
  return DialogBoxIndirectParamW(instance,
                                 reinterpret_cast<const DLGTEMPLATE*>(inEnglish ? english : own),
                                 owner, reinterpret_cast<DLGPROC>(ScreenSaverConfigureDialog), 0);
}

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
  AboutText(stringId, text, kAboutTextSize);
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
