// Sprite bitmaps from the module's resources, with the saver's one error message.
#include "bitmap_frame_loader.h"

namespace poromeki {

FrameHandle BitmapFrameLoader::LoadFrame(const char* name) {
  return LoadBitmapA(module_, name);
}

void BitmapFrameLoader::ReportLoadFailure(const char* /*name*/) {
  MessageBoxA(owner_, "ピットマップのロードに失敗しました！", "ポロメキ", MB_ICONHAND);
}

void BitmapFrameLoader::FreeFrame(FrameHandle frame) {
  DeleteObject(static_cast<HGDIOBJ>(const_cast<void*>(frame)));
}

}  // namespace poromeki
