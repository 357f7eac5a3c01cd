// Sprite bitmaps from the module's resources, with the saver's one error message in the user's
// language.
#include "bitmap_frame_loader.h"

#include "cp932_text.h"
#include "user_language.h"

namespace poromeki {

HBITMAP ScaledCopy(HBITMAP source, int32_t scale) {
  BITMAP size{};
  if (GetObjectA(source, sizeof size, &size) == 0)
    return nullptr;
  const int width = size.bmWidth * scale;
  const int height = size.bmHeight * scale;
  const HDC screen = GetDC(nullptr);
  const HDC from = CreateCompatibleDC(screen);
  const HDC to = CreateCompatibleDC(screen);
  // A monochrome bitmap (an icon's mask) stays monochrome.
  HBITMAP scaled = size.bmBitsPixel == 1 ? CreateBitmap(width, height, 1, 1, nullptr)
                                         : CreateCompatibleBitmap(screen, width, height);
  bool copied = false;
  if (from != nullptr && to != nullptr && scaled != nullptr) {
    const HGDIOBJ keptFrom = SelectObject(from, source);
    const HGDIOBJ keptTo = SelectObject(to, scaled);
    SetStretchBltMode(to, COLORONCOLOR);
    copied = keptFrom != nullptr && keptTo != nullptr &&
             StretchBlt(to, 0, 0, width, height, from, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
    SelectObject(from, keptFrom);
    SelectObject(to, keptTo);
  }
  if (from != nullptr)
    DeleteDC(from);
  if (to != nullptr)
    DeleteDC(to);
  ReleaseDC(nullptr, screen);
  if (!copied && scaled != nullptr) {
    DeleteObject(scaled);
    scaled = nullptr;
  }
  return scaled;
}

FrameHandle BitmapFrameLoader::LoadFrame(const char* name) {
  const HBITMAP bitmap = LoadBitmapA(module_, name);
  if (bitmap == nullptr || scale_ <= 1)
    return bitmap;
  // Every frame has the same scale or none at all: a frame that cannot be enlarged counts as
  // not loaded, so that the cells never change size from frame to frame.
  const HBITMAP scaled = ScaledCopy(bitmap, scale_);
  DeleteObject(bitmap);
  return scaled;
}

void BitmapFrameLoader::ReportLoadFailure(const char* /*name*/) {
  MessageBoxW(owner_, Wide<64>(UserText(kTextBitmapMessage)).text,
              Wide<16>(UserText(kTextName)).text, MB_ICONHAND);
}

void BitmapFrameLoader::FreeFrame(FrameHandle frame) {
  DeleteObject(static_cast<HGDIOBJ>(const_cast<void*>(frame)));
}

}  // namespace poromeki
