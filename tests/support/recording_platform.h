// Test doubles for the drawing side: a surface that records every call, and a tick platform with
// a fixed client rectangle, a fixed local time and a scripted sequence of random numbers.
#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <utility>
#include <vector>

#include "animation/animation.h"

namespace poromeki::testing {

struct SurfaceCall {
  enum Kind { Copy, Fill } kind;
  int32_t x, y, w, h;
  bool operator==(const SurfaceCall&) const = default;
};

class RecordingSurface : public Surface {
 public:
  void CopyFrame(int32_t x, int32_t y, int32_t w, int32_t h) override {
    calls.push_back({SurfaceCall::Copy, x, y, w, h});
  }
  void FillBlack(int32_t x, int32_t y, int32_t w, int32_t h) override {
    calls.push_back({SurfaceCall::Fill, x, y, w, h});
  }

  size_t Count(SurfaceCall::Kind kind) const {
    size_t n = 0;
    for (const auto& c : calls) n += c.kind == kind;
    return n;
  }
  // The cells (x, y) that show the frame after all calls, in replay order.
  std::set<std::pair<int32_t, int32_t>> LitCells() const {
    std::set<std::pair<int32_t, int32_t>> lit;
    for (const auto& c : calls) {
      if (c.kind == SurfaceCall::Copy) {
        lit.insert({c.x, c.y});
      } else {
        lit.erase({c.x, c.y});
      }
    }
    return lit;
  }

  std::vector<SurfaceCall> calls;
};

class FakeTickPlatform : public RecordingSurface, public TickPlatform {
 public:
  // TickPlatform derives from Surface; route its calls to the recorder.
  void CopyFrame(int32_t x, int32_t y, int32_t w, int32_t h) override {
    RecordingSurface::CopyFrame(x, y, w, h);
  }
  void FillBlack(int32_t x, int32_t y, int32_t w, int32_t h) override {
    RecordingSurface::FillBlack(x, y, w, h);
  }

  FrameSize DescribeFrame(FrameHandle frame) override {
    events.push_back("describe");
    return frame == failingFrame ? FrameSize{32, 32} : cell;
  }
  ClientRect BeginDrawing() override {
    events.push_back("begin");
    return client;
  }
  bool SelectFrame(FrameHandle frame) override {
    events.push_back("select");
    selected.push_back(frame);
    return frame != nullptr && frame != failingFrame;
  }
  LocalTime ReadLocalTime() override {
    events.push_back("time");
    return time;
  }
  int32_t NextRandom() override {
    events.push_back("rand");
    if (randoms.empty())
      return 0;
    const int32_t r = randoms.front();
    randoms.pop_front();
    return r;
  }
  void EndDrawing(bool wasSelected) override {
    events.push_back(wasSelected ? "end-selected" : "end");
  }

  FrameSize cell{32, 32};
  ClientRect client{0, 0, 1024, 768};
  LocalTime time{12, 34, 56};
  std::deque<int32_t> randoms;
  FrameHandle failingFrame = nullptr;  // a non-null frame whose selection fails
  std::vector<const char*> events;
  std::vector<FrameHandle> selected;
};

}  // namespace poromeki::testing
