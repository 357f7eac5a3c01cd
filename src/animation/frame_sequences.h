// The sprite bitmaps by name and the two frame sequences that play them.
#pragma once

#include <array>
#include <cstddef>

namespace poromeki {

constexpr size_t kDanceLength = 16;
constexpr size_t kFireLength = 8;

// The 14 distinct sprite bitmaps, each 32 x 32 pixels.
constexpr std::array<const char*, 14> kSpriteNames = {
    "IDB_BITMAP_PIMO_L1", "IDB_BITMAP_PIMO_L2", "IDB_BITMAP_PIMO_L3", "IDB_BITMAP_PIMO_R1",
    "IDB_BITMAP_PIMO_R2", "IDB_BITMAP_PIMO_R3", "IDB_BITMAP_PIMO_LD", "IDB_BITMAP_PIMO_LU",
    "IDB_BITMAP_PIMO_RD", "IDB_BITMAP_PIMO_RU", "IDB_BITMAP_PIMO_F1", "IDB_BITMAP_PIMO_F2",
    "IDB_BITMAP_PIMO_F3", "IDB_BITMAP_PIMO_F4",
};

// One bitmap is loaded per entry, so a name that occurs several times is loaded several times.
constexpr std::array<const char*, kDanceLength> kDanceSequence = {
    "IDB_BITMAP_PIMO_L1", "IDB_BITMAP_PIMO_L2", "IDB_BITMAP_PIMO_L1", "IDB_BITMAP_PIMO_L3",
    "IDB_BITMAP_PIMO_L1", "IDB_BITMAP_PIMO_R1", "IDB_BITMAP_PIMO_R2", "IDB_BITMAP_PIMO_R1",
    "IDB_BITMAP_PIMO_R3", "IDB_BITMAP_PIMO_R1", "IDB_BITMAP_PIMO_LD", "IDB_BITMAP_PIMO_LU",
    "IDB_BITMAP_PIMO_LD", "IDB_BITMAP_PIMO_RD", "IDB_BITMAP_PIMO_RU", "IDB_BITMAP_PIMO_RD",
};

constexpr std::array<const char*, kFireLength> kFireSequence = {
    "IDB_BITMAP_PIMO_F1", "IDB_BITMAP_PIMO_F2", "IDB_BITMAP_PIMO_F2", "IDB_BITMAP_PIMO_F1",
    "IDB_BITMAP_PIMO_F3", "IDB_BITMAP_PIMO_F4", "IDB_BITMAP_PIMO_F3", "IDB_BITMAP_PIMO_F1",
};

}  // namespace poromeki
