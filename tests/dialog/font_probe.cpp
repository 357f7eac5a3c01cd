// Test probe loaded into the dialog's process by a thread hook of the test driver: it counts the
// fonts that the program's own code creates and deletes, and the times it sets the cursor loaded
// as resource 110 of the program, by redirecting the program's imports of CreateFontIndirectA and
// CreateFontIndirectW, DeleteObject, LoadCursorA and SetCursor. It writes the counts to the file
// named by POROMEKI_FONT_LOG whenever the driver asks (a registered message) and when the process
// ends. On another message it measures, in the dialog's own thread, the text of every control in
// the control's font against the control's size, and writes one line of what it found; on a
// third, the size and the blocks of the icon the dialog shows.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

LONG fontsCreated = 0;
LONG fontsDeleted = 0;
LONG cursorSets = 0;       // SetCursor with the program's cursor 110
LONG otherCursorSets = 0;  // SetCursor with anything else
HCURSOR programCursor = nullptr;
UINT reportMessage = 0;
UINT fitMessage = 0;
UINT iconMessage = 0;
bool patched = false;

decltype(&CreateFontIndirectA) realCreateFont = nullptr;
decltype(&CreateFontIndirectW) realCreateFontW = nullptr;
decltype(&DeleteObject) realDeleteObject = nullptr;
decltype(&LoadCursorA) realLoadCursor = nullptr;
decltype(&SetCursor) realSetCursor = nullptr;

HCURSOR WINAPI WatchingLoadCursor(HINSTANCE instance, LPCSTR name) {
  HCURSOR cursor = realLoadCursor(instance, name);
  if (instance == GetModuleHandleA(nullptr) && IS_INTRESOURCE(name) &&
      reinterpret_cast<uintptr_t>(name) == 110 && cursor != nullptr) {
    programCursor = cursor;
  }
  return cursor;
}

HCURSOR WINAPI CountingSetCursor(HCURSOR cursor) {
  InterlockedIncrement(cursor != nullptr && cursor == programCursor ? &cursorSets
                                                                    : &otherCursorSets);
  return realSetCursor(cursor);
}

HFONT WINAPI CountingCreateFont(const LOGFONTA* description) {
  HFONT font = realCreateFont(description);
  if (font != nullptr) {
    InterlockedIncrement(&fontsCreated);
  }
  return font;
}

HFONT WINAPI CountingCreateFontW(const LOGFONTW* description) {
  HFONT font = realCreateFontW(description);
  if (font != nullptr) {
    InterlockedIncrement(&fontsCreated);
  }
  return font;
}

BOOL WINAPI CountingDeleteObject(HGDIOBJ object) {
  const bool font = GetObjectType(object) == OBJ_FONT;
  const BOOL deleted = realDeleteObject(object);
  if (font && deleted) {
    InterlockedIncrement(&fontsDeleted);
  }
  return deleted;
}

void WriteLine(const char* line, int length) {
  char path[MAX_PATH] = {};
  if (GetEnvironmentVariableA("POROMEKI_FONT_LOG", path, sizeof path) == 0) {
    return;
  }
  HANDLE log = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(log, line, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(log);
  }
}

void WriteReport(const char* when) {
  char line[128];
  const int length =
      std::snprintf(line, sizeof line, "%s created=%ld deleted=%ld cursor110=%ld othercursor=%ld\n",
                    when, fontsCreated, fontsDeleted, cursorSets, otherCursorSets);
  WriteLine(line, length);
}

RECT PlaceIn(HWND dialog, HWND control) {
  RECT place{};
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

// The room a control's text takes on one line, in the control's font: width and line height.
SIZE TextRoom(HWND control) {
  wchar_t text[256] = {};
  const int length = GetWindowTextW(control, text, 256);
  SIZE extent{0, 0};
  HDC dc = GetDC(control);
  HGDIOBJ kept = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  if (length > 0) {
    GetTextExtentPoint32W(dc, text, length, &extent);
  }
  extent.cy = metrics.tmHeight;
  SelectObject(dc, kept);
  ReleaseDC(control, dc);
  return extent;
}

// "fit checked=N clipped=K [ID:what ...]": every control lies inside the dialog and, where it
// starts inside a group box, inside that one; no two controls other than the group boxes overlap
// or touch (a control moved onto its neighbour, or widened up to it, is as cut as one too small);
// a text
// (static, check box, radio button, push button) fits on one line in the control, as wide and as
// tall as the control needs it (for check boxes and radio buttons the size the control itself
// asks for, box included); a field is as tall as a line of its text.
void WriteFit(HWND dialog) {
  RECT client{};
  GetClientRect(dialog, &client);
  auto isGroupBox = [](HWND c) {
    wchar_t name[16] = {};
    GetClassNameW(c, name, 16);
    return lstrcmpiW(name, L"Button") == 0 &&
           (GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
  };
  std::vector<RECT> groups;
  std::vector<std::pair<HWND, RECT>> others;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (isGroupBox(c))
      groups.push_back(PlaceIn(dialog, c));
    else
      others.emplace_back(c, PlaceIn(dialog, c));
  }
  int checked = 0, clipped = 0;
  std::string found;
  auto clip = [&](HWND control, const char* what, long need, long have) {
    ++clipped;
    found += " " + std::to_string(static_cast<short>(GetDlgCtrlID(control))) + ":" + what + ":" +
             std::to_string(need) + ">" + std::to_string(have);
  };
  // Neighbours on a line must not even touch: each control's rectangle is taken one pixel wider
  // to the right (a text that runs up to its neighbour, with no margin left, is cut off to the
  // eye).
  for (size_t i = 0; i < others.size(); ++i) {
    for (size_t k = i + 1; k < others.size(); ++k) {
      RECT a = others[i].second, b = others[k].second, both{};
      ++a.right;
      ++b.right;
      if (IntersectRect(&both, &a, &b))
        clip(others[i].first, "overlap", static_cast<short>(GetDlgCtrlID(others[k].first)),
             both.right - both.left);
    }
  }
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    ++checked;
    wchar_t name[16] = {};
    GetClassNameW(c, name, 16);
    const LONG style = GetWindowLongW(c, GWL_STYLE);
    const RECT place = PlaceIn(dialog, c);
    const long width = place.right - place.left, height = place.bottom - place.top;
    if (place.left < 0 || place.top < 0 || place.right > client.right ||
        place.bottom > client.bottom) {
      clip(c, "dialog", place.right, client.right);
    }
    for (const RECT& group : groups) {
      const bool inGroup = place.left > group.left && place.top > group.top &&
                           place.left < group.right && place.top < group.bottom;
      if (inGroup && (place.right > group.right || place.bottom > group.bottom)) {
        clip(c, "group", place.right, group.right);
      }
    }
    const SIZE text = TextRoom(c);
    if (lstrcmpiW(name, L"Static") == 0 && (style & SS_TYPEMASK) == SS_LEFT) {
      if (text.cx > width)
        clip(c, "width", text.cx, width);
      if (text.cy > height)
        clip(c, "height", text.cy, height);
    } else if (lstrcmpiW(name, L"Button") == 0) {
      const LONG kind = style & BS_TYPEMASK;
      if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
        if (text.cx + 2 * GetSystemMetrics(SM_CXEDGE) > width)
          clip(c, "width", text.cx, width);
        if (text.cy > height)
          clip(c, "height", text.cy, height);
      } else if (kind != BS_GROUPBOX) {
        SIZE ideal{};
        if (!SendMessageW(c, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal))) {
          clip(c, "noidealsize", 0, 0);
        } else {
          if (ideal.cx > width)
            clip(c, "width", ideal.cx, width);
          if (text.cy > height)
            clip(c, "height", text.cy, height);
        }
      }
    } else if (lstrcmpiW(name, L"Edit") == 0 && text.cy > height) {
      clip(c, "height", text.cy, height);
    }
  }
  const std::string line = "fit checked=" + std::to_string(checked) +
                           " clipped=" + std::to_string(clipped) + found + "\n";
  WriteLine(line.data(), static_cast<int>(line.size()));
}

// "icon WxH control=WxH blocks=B face="F"": the size of the icon the dialog's icon control shows,
// the control's client size, whether its picture is made of whole blocks of (W / 32) x (H / 32)
// pixels of one colour each, as a 32 x 32 picture enlarged by nearest neighbour is (1), or not
// (0), and the face of the dialog's font.
void WriteIcon(HWND dialog) {
  HWND control = nullptr;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if ((GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
      control = c;
  }
  ICONINFO parts{};
  BITMAP size{};
  const HICON icon = control != nullptr
                         ? reinterpret_cast<HICON>(SendMessageW(control, STM_GETICON, 0, 0))
                         : nullptr;
  if (icon == nullptr || !GetIconInfo(icon, &parts) || parts.hbmColor == nullptr ||
      GetObjectW(parts.hbmColor, sizeof size, &size) == 0) {
    WriteLine("icon none\n", 10);
    return;
  }
  const int w = size.bmWidth, h = size.bmHeight;
  std::string pixels(static_cast<size_t>(w) * h * 4, '\0');
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, parts.hbmColor, 0, h, pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  const int bw = w / 32 > 0 ? w / 32 : 1, bh = h / 32 > 0 ? h / 32 : 1;
  auto at = [&](int x, int y) {
    uint32_t v;
    std::memcpy(&v, pixels.data() + (static_cast<size_t>(y) * w + x) * 4, 4);
    return v;
  };
  bool blocks = true;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (at(x, y) != at(x - x % bw, y - y % bh))
        blocks = false;
    }
  }
  DeleteObject(parts.hbmColor);
  DeleteObject(parts.hbmMask);
  RECT client{};
  GetClientRect(control, &client);
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
  char face[LF_FACESIZE * 3] = {};
  WideCharToMultiByte(CP_UTF8, 0, font.lfFaceName, -1, face, sizeof face, nullptr, nullptr);
  char line[160];
  const int length =
      std::snprintf(line, sizeof line, "icon %dx%d control=%ldx%ld blocks=%d face=\"%s\"\n", w, h,
                    client.right, client.bottom, blocks ? 1 : 0, face);
  WriteLine(line, length);
}

// Points the program's import of library!name at replacement.
void Redirect(HMODULE program, const char* library, const char* name, void* replacement) {
  auto* base = reinterpret_cast<BYTE*>(program);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) {
    return;
  }
  for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       entry->Name != 0; ++entry) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), library) != 0) {
      continue;
    }
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
        continue;
      }
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0) {
        continue;
      }
      DWORD old = 0;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
      slots->u1.Function = reinterpret_cast<uintptr_t>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
    }
  }
}

template <typename Function>
Function ProcAs(FARPROC proc) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(proc));
}

void PatchOnce() {
  if (patched) {
    return;
  }
  patched = true;
  HMODULE gdi = GetModuleHandleA("gdi32.dll");
  realCreateFont = ProcAs<decltype(realCreateFont)>(GetProcAddress(gdi, "CreateFontIndirectA"));
  realCreateFontW = ProcAs<decltype(realCreateFontW)>(GetProcAddress(gdi, "CreateFontIndirectW"));
  realDeleteObject = ProcAs<decltype(realDeleteObject)>(GetProcAddress(gdi, "DeleteObject"));
  HMODULE program = GetModuleHandleA(nullptr);
  Redirect(program, "gdi32.dll", "CreateFontIndirectA",
           reinterpret_cast<void*>(CountingCreateFont));
  Redirect(program, "gdi32.dll", "CreateFontIndirectW",
           reinterpret_cast<void*>(CountingCreateFontW));
  Redirect(program, "gdi32.dll", "DeleteObject", reinterpret_cast<void*>(CountingDeleteObject));
  HMODULE user = GetModuleHandleA("user32.dll");
  realLoadCursor = ProcAs<decltype(realLoadCursor)>(GetProcAddress(user, "LoadCursorA"));
  realSetCursor = ProcAs<decltype(realSetCursor)>(GetProcAddress(user, "SetCursor"));
  Redirect(program, "user32.dll", "LoadCursorA", reinterpret_cast<void*>(WatchingLoadCursor));
  Redirect(program, "user32.dll", "SetCursor", reinterpret_cast<void*>(CountingSetCursor));
  reportMessage = RegisterWindowMessageA("poromeki font probe report");
  fitMessage = RegisterWindowMessageA("poromeki fit probe report");
  iconMessage = RegisterWindowMessageA("poromeki icon probe report");
  WriteReport("loaded");
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    FontProbeHook(int code, WPARAM wParam, LPARAM lParam) {
  PatchOnce();
  if (code == HC_ACTION) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (message->message == reportMessage) {
      WriteReport("report");
    } else if (message->message == fitMessage) {
      WriteFit(message->hwnd);
    } else if (message->message == iconMessage) {
      WriteIcon(message->hwnd);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH && patched) {
    WriteReport("end");
  }
  return TRUE;
}
