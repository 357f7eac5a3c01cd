// Loads the sprite bitmaps, icon 102 and cursor 110 from its own resources the way the saver and
// the dialog do, draws them on a coloured background and prints what shows, one fact a line.
#include <windows.h>

#include <cstdio>
#include <initializer_list>

namespace {

constexpr COLORREF kBackground = RGB(0x20, 0x40, 0x80);

// Prints the colour of a few points of an icon or cursor drawn over kBackground.
void PrintDrawn(const char* what, HICON icon, int size) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, size, size);
  HGDIOBJ old = SelectObject(dc, target);
  HBRUSH brush = CreateSolidBrush(kBackground);
  RECT all{0, 0, size, size};
  FillRect(dc, &all, brush);
  DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  const int points[][2] = {
      {0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}, {size / 2, size / 2}};
  for (const auto& p : points) {
    const COLORREF c = GetPixel(dc, p[0], p[1]);
    std::printf("%s pixel %d,%d %s\n", what, p[0], p[1], c == kBackground ? "background" : "drawn");
  }
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteObject(brush);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace

int main() {
  HINSTANCE module = GetModuleHandleA(nullptr);
  for (const char* name : {"IDB_BITMAP_PIMO_L1", "IDB_BITMAP_PIMO_F4", "IDB_BITMAP_PIMO_XX"}) {
    HBITMAP bitmap = LoadBitmapA(module, name);
    if (bitmap == nullptr) {
      std::printf("%s missing\n", name);
      continue;
    }
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF corner = GetPixel(dc, 0, 0);
    const COLORREF belly = GetPixel(dc, 16, 22);
    std::printf("%s %ldx%ld corner %06lx belly %02x%02x%02x\n", name, info.bmWidth, info.bmHeight,
                static_cast<unsigned long>(corner), GetRValue(belly), GetGValue(belly),
                GetBValue(belly));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  HICON icon = LoadIconA(module, MAKEINTRESOURCEA(102));
  std::printf("icon 102 %s\n", icon ? "loaded" : "missing");
  if (icon)
    PrintDrawn("icon32", icon, 32);
  HICON small =
      static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(102), IMAGE_ICON, 16, 16, 0));
  if (small)
    PrintDrawn("icon16", small, 16);
  HCURSOR cursor = LoadCursorA(module, MAKEINTRESOURCEA(110));
  std::printf("cursor 110 %s\n", cursor ? "loaded" : "missing");
  if (cursor) {
    ICONINFO info{};
    GetIconInfo(cursor, &info);
    std::printf("cursor hot spot %lu,%lu\n", info.xHotspot, info.yHotspot);
    PrintDrawn("cursor", cursor, 32);
  }
  return 0;
}
