// Tests of the animation tick on a recording platform with a fixed time and fixed random numbers.
#include "animation/animation.h"

#include <gtest/gtest.h>
