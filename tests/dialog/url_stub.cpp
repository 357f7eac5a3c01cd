// Stands in for the browser and the mail program in the dialog's tests: appends the text it was
// asked to open (its command line after the program name), one line per start, to the file
// named by POROMEKI_URL_LOG.
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  char logPath[MAX_PATH] = {};
  if (GetEnvironmentVariableA("POROMEKI_URL_LOG", logPath, sizeof logPath) == 0) {
    return 1;
  }
  std::string line = commandLine;
  line += "\n";
  HANDLE log = CreateFileA(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) {
    return 1;
  }
  DWORD written = 0;
  WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(log);
  return 0;
}
