// Test driver for the configuration dialog under Wine. Three uses:
//
//   dialog-driver template MODULE
//     prints dialog template 2003 of MODULE (language 1041) field by field, and strings 1 to 5
//     (LoadStringW: in the user interface's language).
//   dialog-driver version MODULE
//     prints the version resource: the fixed versions, the translations, and each translation's
//     name, description, versions and copyright.
//   dialog-driver resource MODULE TYPE ID
//     prints "resource type=TYPE id=ID language=L bytes=N" for each language of that resource,
//     then the bytes of the first, as they are (e.g. type 24, id 1: the program's manifest).
//   dialog-driver codepage
//     prints the system's ANSI code page ("codepage 932"), so a test knows what it runs under.
//   dialog-driver displaychange
//     tells every top-level window that the display has changed (WM_DISPLAYCHANGE), as the
//     system does when monitors come or go, and prints "displaychange sent".
//   dialog-driver displaymode WIDTH HEIGHT
//     changes the main display to a mode of that size (the system then tells every window, as
//     when monitors come or go) and prints "displaymode WIDTHxHEIGHT" and the monitors it then
//     has, one "monitor LEFT,TOP,RIGHT,BOTTOM" line each.
//   dialog-driver run COMMANDLINE ACTION...
//     starts COMMANDLINE, finds its dialog by the caption, performs the actions in order and
//     prints what they observe; after OK or Cancel it answers every message box, printing its
//     caption and text, and finally prints the program's exit code.
//
// Actions: set:ID:TEXT  click:ID  checks  monitors  focus  text:ID  texts  rect:ID  layout
// linkclick:ID
//          linkdouble:ID  paint:N  partial  setcursor  fonts  fit  icon  dpi  dpichanged:N
//          mark:WINDOWSPATH  wait:WINDOWSPATH  trysave:N
//          ok  cancel  enter  esc  closebox
// "texts" prints the caption and every control's text as the window API reads them back;
// "trysave:N" presses OK, answers the N message boxes that follow and says whether the dialog
// stayed open (a save that failed), then goes on with the next action.
// "fontprobe" as the first action hooks font-probe.dll (beside the driver) into the program
// before its first window; "fonts" then prints the probe's counts, and so does the end; "fit"
// prints what the probe found measuring each control's text against its size, "icon" the size
// of the icon shown and whether it is a 32 x 32 picture enlarged by whole pixels.
// "dpi" prints the dialog window's DPI and DPI awareness as the system reports them;
// "dpichanged:N" tells the dialog it is now on a monitor of N DPI (no suggested rectangle), as
// the system does when the dialog moves to another monitor, then repaints it.
// Everything printed is UTF-8, one fact per line, for the test scripts to compare.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The dialog's caption for a Japanese user, and for every other.
const wchar_t kCaption[] = L"ポロメキ設定";
const wchar_t kEnglishCaption[] = L"Poromeki Settings";
const wchar_t kDialogClass[] = L"#32770";
constexpr DWORD kGiveUpMs = 60000;  // guards against a hang; nothing is measured

std::string Utf8(const std::wstring& text) {
  if (text.empty()) {
    return "";
  }
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

void Print(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

[[noreturn]] void Fail(const std::string& why) {
  Print("error " + why);
  std::exit(1);
}

std::string Hex(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", value);
  return text;
}

std::wstring WindowText(HWND window) {
  wchar_t text[512] = {};
  SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
  return text;
}

std::wstring ClassName(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// ---- template ----------------------------------------------------------------------------

// Reads a dialog template's fields in order; every read stays inside the resource.
class TemplateReader {
 public:
  TemplateReader(const BYTE* data, size_t size) : data_(data), size_(size) {}
  uint16_t Word() {
    Need(2);
    uint16_t value;
    std::memcpy(&value, data_ + pos_, 2);
    pos_ += 2;
    return value;
  }
  uint32_t Dword() {
    Need(4);
    uint32_t value;
    std::memcpy(&value, data_ + pos_, 4);
    pos_ += 4;
    return value;
  }
  uint8_t Byte() {
    Need(1);
    return data_[pos_++];
  }
  std::wstring String() {
    std::wstring text;
    for (uint16_t c = Word(); c != 0; c = Word()) {
      text.push_back(static_cast<wchar_t>(c));
    }
    return text;
  }
  // A name or a number: "text" or #number.
  std::string NameOrNumber() {
    Need(2);
    uint16_t first;
    std::memcpy(&first, data_ + pos_, 2);
    if (first == 0xFFFF) {
      pos_ += 2;
      return "#" + std::to_string(Word());
    }
    return "\"" + Utf8(String()) + "\"";
  }
  void AlignDword() { pos_ = (pos_ + 3) & ~size_t{3}; }
  void Skip(size_t bytes) {
    Need(bytes);
    pos_ += bytes;
  }

 private:
  void Need(size_t bytes) {
    if (pos_ + bytes > size_) {
      Fail("template ends early");
    }
  }
  const BYTE* data_;
  size_t size_;
  size_t pos_ = 0;
};

std::string ClassOf(const std::string& nameOrNumber) {
  if (nameOrNumber == "#128")
    return "button";
  if (nameOrNumber == "#129")
    return "edit";
  if (nameOrNumber == "#130")
    return "static";
  std::string lower;
  for (char c : nameOrNumber) {
    if (c != '"')
      lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return lower;
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list) {
  reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
  return TRUE;
}

int DumpTemplate(const wchar_t* modulePath) {
  HMODULE module = LoadLibraryExW(modulePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr)
    Fail("cannot load the module");
  std::vector<WORD> languages;
  EnumResourceLanguagesA(module, MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(2003), CollectLanguage,
                         reinterpret_cast<LONG_PTR>(&languages));
  for (WORD language : languages) Print("language " + std::to_string(language));
  HRSRC found = FindResourceExA(module, MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(2003),
                                MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
  if (found == nullptr)
    Fail("no dialog 2003 in language 1041");
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  TemplateReader in(data, SizeofResource(module, found));

  const uint16_t version = in.Word();
  const uint16_t signature = in.Word();
  std::string line = "dialog version=" + std::to_string(version) + " signature=" + Hex(signature);
  line += " help=" + std::to_string(in.Dword());
  line += " exstyle=" + Hex(in.Dword());
  const uint32_t style = in.Dword();
  line += " style=" + Hex(style);
  const uint16_t count = in.Word();
  line += " items=" + std::to_string(count);
  for (const char* name : {" x=", " y=", " w=", " h="}) {
    line += name + std::to_string(static_cast<int16_t>(in.Word()));
  }
  Print(line);
  Print("menu " + in.NameOrNumber());
  Print("class " + in.NameOrNumber());
  Print("caption \"" + Utf8(in.String()) + "\"");
  if (style & DS_SETFONT) {
    line = "font size=" + std::to_string(in.Word());
    line += " weight=" + std::to_string(in.Word());
    line += " italic=" + std::to_string(in.Byte());
    line += " charset=" + std::to_string(in.Byte());
    line += " face=\"" + Utf8(in.String()) + "\"";
    Print(line);
  }
  for (int item = 1; item <= count; ++item) {
    in.AlignDword();
    line = "item " + std::to_string(item);
    const uint32_t help = in.Dword();
    const uint32_t exstyle = in.Dword();
    const uint32_t itemStyle = in.Dword();
    std::string place;
    for (const char* name : {" x=", " y=", " w=", " h="}) {
      place += name + std::to_string(static_cast<int16_t>(in.Word()));
    }
    line += " id=" + std::to_string(static_cast<int32_t>(in.Dword()));
    line += " class=" + ClassOf(in.NameOrNumber());
    line += " style=" + Hex(itemStyle) + " exstyle=" + Hex(exstyle);
    line += " help=" + std::to_string(help) + place;
    line += " text=" + in.NameOrNumber();
    const uint16_t extra = in.Word();
    line += " extra=" + std::to_string(extra);
    in.Skip(extra);
    Print(line);
  }
  for (UINT id = 1; id <= 5; ++id) {
    char narrow[256] = {};
    const int bytes = LoadStringA(module, id, narrow, sizeof narrow);
    wchar_t wide[256] = {};
    LoadStringW(module, id, wide, 256);
    Print("string " + std::to_string(id) + " bytes=" + std::to_string(bytes) + " text=\"" +
          Utf8(wide) + "\"");
  }
  return 0;
}

int DumpVersion(const wchar_t* modulePath) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(modulePath, &ignored);
  if (size == 0)
    Fail("no version resource");
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(modulePath, 0, size, data.data()))
    Fail("cannot read the version resource");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      fixed == nullptr)
    Fail("no fixed version");
  auto version = [](DWORD high, DWORD low) {
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
           std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
  };
  Print("fixed file=" + version(fixed->dwFileVersionMS, fixed->dwFileVersionLS) +
        " product=" + version(fixed->dwProductVersionMS, fixed->dwProductVersionLS));
  WORD* translations = nullptr;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translations), &length))
    Fail("no translations");
  for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2) {
    wchar_t block[64];
    wsprintfW(block, L"%04x%04x", translations[i], translations[i + 1]);
    Print("translation " + Utf8(block));
    for (const wchar_t* name : {L"ProductName", L"FileDescription", L"FileVersion",
                                L"ProductVersion", L"LegalCopyright"}) {
      wchar_t path[128];
      wsprintfW(path, L"\\StringFileInfo\\%s\\%s", block, name);
      wchar_t* value = nullptr;
      UINT chars = 0;
      const bool found =
          VerQueryValueW(data.data(), path, reinterpret_cast<void**>(&value), &chars);
      Print("  " + Utf8(name) + "=\"" + (found && value != nullptr ? Utf8(value) : "") + "\"");
    }
  }
  return 0;
}

int DumpResource(const wchar_t* modulePath, int type, int id) {
  HMODULE module = LoadLibraryExW(modulePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr)
    Fail("cannot load the module");
  std::vector<WORD> languages;
  EnumResourceLanguagesA(module, MAKEINTRESOURCEA(type), MAKEINTRESOURCEA(id), CollectLanguage,
                         reinterpret_cast<LONG_PTR>(&languages));
  if (languages.empty())
    Fail("no resource " + std::to_string(type) + "/" + std::to_string(id));
  const BYTE* first = nullptr;
  DWORD firstSize = 0;
  for (WORD language : languages) {
    HRSRC found = FindResourceExA(module, MAKEINTRESOURCEA(type), MAKEINTRESOURCEA(id), language);
    const DWORD size = found != nullptr ? SizeofResource(module, found) : 0;
    if (first == nullptr && found != nullptr) {
      first = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
      firstSize = size;
    }
    Print("resource type=" + std::to_string(type) + " id=" + std::to_string(id) +
          " language=" + std::to_string(language) + " bytes=" + std::to_string(size));
  }
  if (first != nullptr)
    std::fwrite(first, 1, firstSize, stdout);
  std::fflush(stdout);
  return 0;
}

// ---- run ---------------------------------------------------------------------------------

struct Target {
  PROCESS_INFORMATION process{};
  HWND dialog = nullptr;
  bool probed = false;
};

struct FindArgs {
  DWORD processId;
  HWND exclude;
  HWND found;
  bool wantDialog;  // the settings dialog itself, or else a message box over it
};

BOOL CALLBACK FindWindowOfProcess(HWND window, LPARAM param) {
  FindArgs& args = *reinterpret_cast<FindArgs*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != args.processId || window == args.exclude || !IsWindowVisible(window) ||
      ClassName(window) != kDialogClass) {
    return TRUE;
  }
  const std::wstring caption = WindowText(window);
  if ((caption == kCaption || caption == kEnglishCaption) == args.wantDialog) {
    args.found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindTopLevel(DWORD processId, HWND exclude, bool wantDialog) {
  FindArgs args{processId, exclude, nullptr, wantDialog};
  EnumWindows(FindWindowOfProcess, reinterpret_cast<LPARAM>(&args));
  return args.found;
}

HWND Item(const Target& target, int id) {
  HWND item = GetDlgItem(target.dialog, id);
  if (item == nullptr)
    Fail("no control " + std::to_string(id));
  return item;
}

std::wstring Widen(const char* utf8) {
  int size = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring out(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), size);
  out.resize(size > 0 ? size - 1 : 0);
  return out;
}

void PrintChecks(const Target& target) {
  std::string line = "checks";
  for (int id : {1011, 1012, 1013, 1000, 1001}) {
    line += " " + std::to_string(id) + "=" +
            std::to_string(SendMessageW(Item(target, id), BM_GETCHECK, 0, 0));
  }
  Print(line);
}

// The monitor choice's three buttons, as "checks" prints the others.
void PrintMonitors(const Target& target) {
  std::string line = "monitors";
  for (int id : {1014, 1015, 1016}) {
    line += " " + std::to_string(id) + "=" +
            std::to_string(SendMessageW(Item(target, id), BM_GETCHECK, 0, 0));
  }
  Print(line);
}

// The control with the keyboard's focus.
void PrintFocus(const Target& target) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(target.process.dwThreadId, &info);
  Print("focus " + std::to_string(info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : 0));
}

void PrintLayout(const Target& target) {
  for (HWND child = GetWindow(target.dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    Print("child id=" + std::to_string(static_cast<int16_t>(GetDlgCtrlID(child))) +
          " class=" + Utf8(ClassName(child)) + " style=" + Hex(GetWindowLongW(child, GWL_STYLE)) +
          " exstyle=" + Hex(GetWindowLongW(child, GWL_EXSTYLE)));
  }
  std::string tabs = "tab";
  HWND first = GetNextDlgTabItem(target.dialog, nullptr, FALSE);
  HWND item = first;
  for (int n = 0; item != nullptr && n < 30; ++n) {
    tabs += " " + std::to_string(GetDlgCtrlID(item));
    item = GetNextDlgTabItem(target.dialog, item, FALSE);
    if (item == first)
      break;
  }
  Print(tabs);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(target.process.dwThreadId, &info);
  Print("focus " + std::to_string(info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : 0));
  Print("dialog style=" + Hex(GetWindowLongW(target.dialog, GWL_STYLE)) + " caption=\"" +
        Utf8(WindowText(target.dialog)) + "\"");
}

// The caption and every control's text as the window API gives it back, in z order, one control
// a line ("item N id=ID text="TEXT"", or "item N id=ID icon" for the icon).
void PrintTexts(const Target& target) {
  Print("caption \"" + Utf8(WindowText(target.dialog)) + "\"");
  int n = 0;
  for (HWND child = GetWindow(target.dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    // An icon's "text" is the number of its resource.
    const bool icon = ClassName(child) == L"Static" &&
                      (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
    Print("item " + std::to_string(++n) +
          " id=" + std::to_string(static_cast<int16_t>(GetDlgCtrlID(child))) +
          (icon ? " icon" : " text=\"" + Utf8(WindowText(child)) + "\""));
  }
}

// The last line the font probe wrote, after asking it for a report (the message's name) when
// the dialog still runs.
void PrintFontProbe(const Target& target, const wchar_t* ask) {
  if (ask != nullptr) {
    SendMessageW(target.dialog, RegisterWindowMessageW(ask), 0, 0);
  }
  wchar_t path[MAX_PATH] = {};
  GetEnvironmentVariableW(L"POROMEKI_FONT_LOG", path, MAX_PATH);
  std::string last;
  if (FILE* log = _wfopen(path, L"rb")) {
    char line[256];
    while (std::fgets(line, sizeof line, log) != nullptr) last = line;
    std::fclose(log);
  }
  while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
  Print("fontprobe " + last);
}

// The dialog's DPI and awareness (0 unaware, 1 system, 2 per monitor), from the functions of
// Windows 10 1607 and later, which Wine has too; -1 where they are missing.
void PrintDpi(const Target& target) {
  HMODULE user = GetModuleHandleW(L"user32.dll");
  using DpiForWindow = UINT(WINAPI*)(HWND);
  using ContextOfWindow = HANDLE(WINAPI*)(HWND);
  using AwarenessOf = int(WINAPI*)(HANDLE);
  auto dpiFor = reinterpret_cast<DpiForWindow>(
      reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")));
  auto contextOf = reinterpret_cast<ContextOfWindow>(
      reinterpret_cast<void*>(GetProcAddress(user, "GetWindowDpiAwarenessContext")));
  auto awarenessOf = reinterpret_cast<AwarenessOf>(
      reinterpret_cast<void*>(GetProcAddress(user, "GetAwarenessFromDpiAwarenessContext")));
  const long dpi = dpiFor != nullptr ? static_cast<long>(dpiFor(target.dialog)) : -1;
  const long awareness =
      contextOf != nullptr && awarenessOf != nullptr ? awarenessOf(contextOf(target.dialog)) : -1;
  Print("dpi window=" + std::to_string(dpi) + " awareness=" + std::to_string(awareness));
}

// Starts the program with the font probe hooked into its thread before any window exists.
void StartWithFontProbe(wchar_t* commandLine, PROCESS_INFORMATION& process) {
  wchar_t probePath[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, probePath, MAX_PATH);
  std::wstring path = probePath;
  path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"font-probe.dll";
  HMODULE probe = LoadLibraryW(path.c_str());
  if (probe == nullptr)
    Fail("no font-probe.dll");
  FARPROC found = GetProcAddress(probe, "FontProbeHook@12");
  if (found == nullptr)
    found = GetProcAddress(probe, "FontProbeHook");
  auto hook = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(found));
  if (hook == nullptr)
    Fail("no hook in font-probe.dll");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &process)) {
    Fail("cannot start the program");
  }
  if (SetWindowsHookExW(WH_CALLWNDPROC, hook, probe, process.dwThreadId) == nullptr) {
    Fail("cannot hook the program's thread");
  }
  ResumeThread(process.hThread);
}

// Waits until the dialog has no part left to paint.
void WaitPainted(const Target& target) {
  const DWORD start = GetTickCount();
  RECT update;
  while (GetUpdateRect(target.dialog, &update, FALSE)) {
    if (GetTickCount() - start > kGiveUpMs)
      Fail("the dialog is not repainted");
    Sleep(10);
  }
  SendMessageW(target.dialog, WM_NULL, 0, 0);
}

// Repaints the whole dialog and waits until the paint has been done.
void Repaint(const Target& target) {
  RedrawWindow(target.dialog, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  WaitPainted(target);
}

void Click(HWND control, bool twice) {
  SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  if (twice) {
    SendMessageW(control, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  }
}

// Prints a message box's caption and text and answers it; returns once it has closed.
void AnswerBox(const Target& target, HWND box, DWORD start) {
  std::wstring text;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassName(child) == L"Static" &&
        (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) {
      text += WindowText(child);
    }
  }
  const bool owned = GetWindow(box, GW_OWNER) == target.dialog;
  Print("message caption=\"" + Utf8(WindowText(box)) + "\" owner=" + (owned ? "dialog" : "other") +
        " text=\"" + Utf8(text) + "\"");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  while (IsWindow(box)) {
    if (GetTickCount() - start > kGiveUpMs)
      Fail("a message box does not close");
    Sleep(10);
  }
}

void CALLBACK NoteHandled(HWND, UINT, ULONG_PTR handled, LRESULT) {
  *reinterpret_cast<bool*>(handled) = true;
}

// Handles this thread's sent messages and callbacks for a moment.
void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  Sleep(10);
}

// Presses OK, answers the `boxes` message boxes that follow, and prints whether the dialog is
// still open once it has handled the press ("dialog open", or "dialog closed"). The press is
// sent with a callback, which comes back once the dialog's whole answer to it is over.
void TrySave(const Target& target, int boxes) {
  const DWORD start = GetTickCount();
  bool handled = false;
  SendMessageCallbackW(Item(target, IDOK), BM_CLICK, 0, 0, NoteHandled,
                       reinterpret_cast<ULONG_PTR>(&handled));
  for (int n = 0; n < boxes; ++n) {
    HWND box = nullptr;
    while ((box = FindTopLevel(target.process.dwProcessId, target.dialog, false)) == nullptr) {
      if (WaitForSingleObject(target.process.hProcess, 0) == WAIT_OBJECT_0)
        Fail("the program ended before message box " + std::to_string(n + 1));
      if (GetTickCount() - start > kGiveUpMs)
        Fail("no message box " + std::to_string(n + 1));
      Pump();
    }
    AnswerBox(target, box, start);
  }
  while (!handled && WaitForSingleObject(target.process.hProcess, 0) != WAIT_OBJECT_0) {
    if (GetTickCount() - start > kGiveUpMs)
      Fail("the dialog does not answer OK");
    Pump();
  }
  Print(IsWindow(target.dialog) && IsWindowVisible(target.dialog) ? "dialog open"
                                                                  : "dialog closed");
}

// Answers each message box of the process until it ends, then prints its exit code.
int FinishRun(const Target& target) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (WaitForSingleObject(target.process.hProcess, 20) == WAIT_OBJECT_0)
      break;
    if (GetTickCount() - start > kGiveUpMs)
      Fail("the program does not end");
    HWND box = FindTopLevel(target.process.dwProcessId, target.dialog, false);
    if (box != nullptr)
      AnswerBox(target, box, start);
  }
  DWORD code = 0;
  GetExitCodeProcess(target.process.hProcess, &code);
  if (target.probed)
    PrintFontProbe(target, nullptr);
  Print("exit " + std::to_string(code));
  return 0;
}

int Run(int argc, wchar_t** argv) {
  Target target;
  std::wstring commandLine = argv[2];
  int first = 3;
  if (argc > 3 && std::wcscmp(argv[3], L"fontprobe") == 0) {
    StartWithFontProbe(commandLine.data(), target.process);
    target.probed = true;
    ++first;
  } else {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &target.process)) {
      Fail("cannot start the program");
    }
  }
  const DWORD start = GetTickCount();
  while ((target.dialog = FindTopLevel(target.process.dwProcessId, nullptr, true)) == nullptr) {
    if (WaitForSingleObject(target.process.hProcess, 50) == WAIT_OBJECT_0) {
      Fail("the program ended without a dialog");
    }
    if (GetTickCount() - start > kGiveUpMs)
      Fail("no dialog");
  }
  WaitForInputIdle(target.process.hProcess, kGiveUpMs);
  Repaint(target);
  for (int i = first; i < argc; ++i) {
    const std::string action = Utf8(argv[i]);
    const size_t colon = action.find(':');
    const std::string verb = action.substr(0, colon);
    const std::string rest = colon == std::string::npos ? "" : action.substr(colon + 1);
    const int id = std::atoi(rest.c_str());
    if (verb == "set") {
      const std::string text = rest.substr(rest.find(':') + 1);
      SendMessageW(Item(target, id), WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(Widen(text.c_str()).c_str()));
    } else if (verb == "click") {
      SendMessageW(Item(target, id), BM_CLICK, 0, 0);
    } else if (verb == "checks") {
      PrintChecks(target);
    } else if (verb == "monitors") {
      PrintMonitors(target);
    } else if (verb == "focus") {
      PrintFocus(target);
    } else if (verb == "text") {
      Print("text " + rest + " \"" + Utf8(WindowText(Item(target, id))) + "\"");
    } else if (verb == "rect") {
      RECT r{};
      GetWindowRect(Item(target, id), &r);
      Print("rect " + rest + " " + std::to_string(r.right - r.left) + "x" +
            std::to_string(r.bottom - r.top) + "+" + std::to_string(r.left) + "+" +
            std::to_string(r.top));
    } else if (verb == "layout") {
      PrintLayout(target);
    } else if (verb == "linkclick" || verb == "linkdouble") {
      Click(Item(target, id), verb == "linkdouble");
    } else if (verb == "paint") {
      for (int n = 0; n < id; ++n) Repaint(target);
    } else if (verb == "fonts") {
      PrintFontProbe(target, L"poromeki font probe report");
    } else if (verb == "fit") {
      PrintFontProbe(target, L"poromeki fit probe report");
    } else if (verb == "icon") {
      PrintFontProbe(target, L"poromeki icon probe report");
    } else if (verb == "dpi") {
      PrintDpi(target);
    } else if (verb == "dpichanged") {
      SendMessageW(target.dialog, WM_DPICHANGED, MAKEWPARAM(id, id), 0);
      Repaint(target);
    } else if (verb == "setcursor") {
      // What the platform sends when the mouse moves over the dialog's background.
      SendMessageW(target.dialog, WM_SETCURSOR, reinterpret_cast<WPARAM>(target.dialog),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    } else if (verb == "partial") {
      // Part of the dialog away from the about texts is due again, as when a window moves off it.
      RECT corner{0, 0, 8, 8};
      InvalidateRect(target.dialog, &corner, TRUE);
      WaitPainted(target);
    } else if (verb == "mark") {
      const std::wstring path = Widen(rest.c_str());
      HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE)
        Fail("cannot make " + rest);
      CloseHandle(file);
    } else if (verb == "wait") {
      const std::wstring path = Widen(rest.c_str());
      while (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount() - start > kGiveUpMs)
          Fail("nobody took the screenshot");
        Sleep(50);
      }
    } else if (verb == "trysave") {
      TrySave(target, id);
    } else if (verb == "texts") {
      PrintTexts(target);
    } else if (verb == "ok" || verb == "cancel") {
      PostMessageW(Item(target, verb == "ok" ? IDOK : IDCANCEL), BM_CLICK, 0, 0);
      return FinishRun(target);
    } else if (verb == "enter" || verb == "esc") {
      GUITHREADINFO info{};
      info.cbSize = sizeof info;
      GetGUIThreadInfo(target.process.dwThreadId, &info);
      HWND focus = info.hwndFocus ? info.hwndFocus : target.dialog;
      const WPARAM key = verb == "enter" ? VK_RETURN : VK_ESCAPE;
      PostMessageW(focus, WM_KEYDOWN, key, 1);
      PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
      return FinishRun(target);
    } else if (verb == "closebox") {
      PostMessageW(target.dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
      return FinishRun(target);
    } else {
      Fail("unknown action " + action);
    }
  }
  return FinishRun(target);
}

BOOL CALLBACK PrintMonitor(HMONITOR, HDC, LPRECT r, LPARAM) {
  Print("monitor " + std::to_string(r->left) + "," + std::to_string(r->top) + "," +
        std::to_string(r->right) + "," + std::to_string(r->bottom));
  return TRUE;
}

// Changes the display to the first mode of the size asked for, then prints the monitors.
int ChangeDisplayMode(int width, int height) {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  for (DWORD i = 0; EnumDisplaySettingsW(nullptr, i, &mode); ++i) {
    if (static_cast<int>(mode.dmPelsWidth) != width ||
        static_cast<int>(mode.dmPelsHeight) != height)
      continue;
    if (ChangeDisplaySettingsW(&mode, 0) != DISP_CHANGE_SUCCESSFUL)
      Fail("the display refused the mode");
    Print("displaymode " + std::to_string(width) + "x" + std::to_string(height));
    EnumDisplayMonitors(nullptr, nullptr, PrintMonitor, 0);
    return 0;
  }
  Fail("no display mode of that size");
  return 1;
}

}  // namespace

int main() {
  _setmode(_fileno(stdout), _O_BINARY);
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc >= 2 && std::wcscmp(argv[1], L"codepage") == 0) {
    Print("codepage " + std::to_string(GetACP()));
    return 0;
  }
  if (argc >= 3 && std::wcscmp(argv[1], L"template") == 0) {
    return DumpTemplate(argv[2]);
  }
  if (argc >= 2 && std::wcscmp(argv[1], L"displaychange") == 0) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_DISPLAYCHANGE, 32,
                        MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)),
                        SMTO_ABORTIFHUNG, 5000, &ignored);
    Print("displaychange sent");
    return 0;
  }
  if (argc >= 4 && std::wcscmp(argv[1], L"displaymode") == 0) {
    return ChangeDisplayMode(_wtoi(argv[2]), _wtoi(argv[3]));
  }
  if (argc >= 3 && std::wcscmp(argv[1], L"version") == 0) {
    return DumpVersion(argv[2]);
  }
  if (argc >= 5 && std::wcscmp(argv[1], L"resource") == 0) {
    return DumpResource(argv[2], _wtoi(argv[3]), _wtoi(argv[4]));
  }
  if (argc >= 3 && std::wcscmp(argv[1], L"run") == 0) {
    return Run(argc, argv);
  }
  Print(
      "usage: dialog-driver codepage | template MODULE | version MODULE | resource MODULE TYPE ID "
      "| run "
      "COMMANDLINE ACTION...");
  return 2;
}
