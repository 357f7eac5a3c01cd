// The tick's platform side over USER and GDI; the contexts live only from BeginDrawing to
// EndDrawing, within one tick.
#include "gdi_tick_platform.h"

#include <cstdlib>
#include <ctime>

#include "common/int32.h"

namespace poromeki {

FrameSize GdiTickPlatform::DescribeFrame(FrameHandle frame) {
  BITMAP bitmap{};
  GetObjectA(static_cast<HGDIOBJ>(const_cast<void*>(frame)), sizeof bitmap, &bitmap);
  return {static_cast<int32_t>(bitmap.bmWidth), static_cast<int32_t>(bitmap.bmHeight)};
}

ClientRect GdiTickPlatform::BeginDrawing() {
  windowDc_ = GetDC(window_);
  RECT rect{};
  GetClientRect(window_, &rect);
  memoryDc_ = CreateCompatibleDC(windowDc_);
  if (stats_ != nullptr) {
    ++stats_->ticks;
    stats_->acquired += (windowDc_ != nullptr) + (memoryDc_ != nullptr);
  }
  return {static_cast<int32_t>(rect.left), static_cast<int32_t>(rect.top),
          static_cast<int32_t>(rect.right), static_cast<int32_t>(rect.bottom)};
}

bool GdiTickPlatform::SelectFrame(FrameHandle frame) {
  if (frame == nullptr)
    return false;
  replaced_ = SelectObject(memoryDc_, static_cast<HGDIOBJ>(const_cast<void*>(frame)));
  if (stats_ != nullptr && replaced_ != nullptr) {
    ++stats_->acquired;
    ++stats_->drawn;
  }
  return replaced_ != nullptr;
}

LocalTime GdiTickPlatform::ReadLocalTime() {
  const time_t now = time(nullptr);
  const tm* local = localtime(&now);
  if (local == nullptr)
    return {0, 0, 0};
  return {local->tm_hour, local->tm_min, local->tm_sec};
}

int32_t GdiTickPlatform::NextRandom() {
  return rand();
}

void GdiTickPlatform::EndDrawing(bool selected) {
  if (selected)
    CountRelease(SelectObject(memoryDc_, replaced_) != nullptr);
  const HDC memoryDc = memoryDc_;
  CountRelease(DeleteDC(memoryDc_) != 0);
  CountRelease(ReleaseDC(window_, windowDc_) == 1);
  if (stats_ != nullptr && memoryDc != nullptr && GetObjectType(memoryDc) != 0)
    ++stats_->failedReleases;  // the memory context outlived its deletion
  memoryDc_ = nullptr;
  windowDc_ = nullptr;
  replaced_ = nullptr;
}

void GdiTickPlatform::CountRelease(bool ok) {
  if (stats_ == nullptr)
    return;
  if (ok)
    ++stats_->released;
  else
    ++stats_->failedReleases;
}

void GdiTickPlatform::CopyFrame(int32_t x, int32_t y, int32_t w, int32_t h) {
  BitBlt(windowDc_, x, y, w, h, memoryDc_, 0, 0, SRCCOPY);
}

void GdiTickPlatform::FillBlack(int32_t x, int32_t y, int32_t w, int32_t h) {
  // The far corner wraps like every other clock position: a block that would reach past the
  // 32-bit range comes out empty instead of overflowing.
  const RECT block{x, y, Add32(x, w), Add32(y, h)};
  FillRect(windowDc_, &block, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

}  // namespace poromeki
