// Tests of the clock glyphs: the tables and the exact call pattern on a recording surface.
#include "glyphs/glyphs.h"

#include <gtest/gtest.h>
