// Test probe loaded into the dialog's process by a thread hook of the test driver: it counts the
// fonts that the program's own code creates and deletes, and the times it sets the cursor loaded
// as resource 110 of the program, by redirecting the program's imports of CreateFontIndirectA and
// CreateFontIndirectW, DeleteObject, LoadCursorA and SetCursor. It writes the counts to the file
// named by POROMEKI_FONT_LOG whenever the driver asks (a registered message) and when the process
// ends.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

LONG fontsCreated = 0;
LONG fontsDeleted = 0;
LONG cursorSets = 0;       // SetCursor with the program's cursor 110
LONG otherCursorSets = 0;  // SetCursor with anything else
HCURSOR programCursor = nullptr;
UINT reportMessage = 0;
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

void WriteReport(const char* when) {
  char path[MAX_PATH] = {};
  if (GetEnvironmentVariableA("POROMEKI_FONT_LOG", path, sizeof path) == 0) {
    return;
  }
  char line[128];
  const int length =
      std::snprintf(line, sizeof line, "%s created=%ld deleted=%ld cursor110=%ld othercursor=%ld\n",
                    when, fontsCreated, fontsDeleted, cursorSets, otherCursorSets);
  HANDLE log = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(log, line, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(log);
  }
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
