// installer-probe: what the installer's end-to-end test needs from inside Windows.
//   installer-probe run LINE        runs the command line LINE exactly as given (as a deployment
//                                   tool runs a QuietUninstallString), waits for it and prints
//                                   "exit N" with its full 32-bit exit code.
//   installer-probe hold FILE FLAG  opens FILE with no sharing at all (as a virus scanner or a
//                                   backup program may), creates FLAG.held, and closes it once
//                                   FLAG.quit exists.
//   installer-probe inuse FILE      prints "held" when another program keeps FILE open without
//                                   sharing the right to rename or delete it, else "free".
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

int Run(const wchar_t* line) {
  std::wstring command(line);  // CreateProcessW may write into its command line
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::printf("cannot start: error %lu\n", GetLastError());
    return 1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::printf("exit %lu\n", code);
  return 0;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int Hold(const wchar_t* file, const std::wstring& flag) {
  const HANDLE handle =
      CreateFileW(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    std::printf("cannot open: error %lu\n", GetLastError());
    return 1;
  }
  const HANDLE held = CreateFileW((flag + L".held").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held != INVALID_HANDLE_VALUE)
    CloseHandle(held);
  while (!Exists(flag + L".quit")) Sleep(100);
  CloseHandle(handle);
  return 0;
}

int InUse(const wchar_t* file) {
  const HANDLE handle =
      CreateFileW(file, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE)
    CloseHandle(handle);
  std::printf("%s\n", handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION
                          ? "held"
                          : "free");
  return 0;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args != nullptr && count == 3 && std::wstring(args[1]) == L"run")
    return Run(args[2]);
  if (args != nullptr && count == 4 && std::wstring(args[1]) == L"hold")
    return Hold(args[2], args[3]);
  if (args != nullptr && count == 3 && std::wstring(args[1]) == L"inuse")
    return InUse(args[2]);
  std::printf("usage: installer-probe run LINE | hold FILE FLAG | inuse FILE\n");
  return 2;
}
