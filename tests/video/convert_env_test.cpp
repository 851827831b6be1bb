// LVX_CONVERT_PLAIN_C=1 forces the C forms from the first conversion on. A
// program of its own, so nothing has read the switch before the test sets it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "video/convert.h"

TEST(ConvertSwitch, EnvironmentForcesPlainC) {
  ASSERT_EQ(setenv("LVX_CONVERT_PLAIN_C", "1", 1), 0);
  EXPECT_TRUE(video::plainConvertersForced());
  video::forcePlainConverters(false);
  EXPECT_FALSE(video::plainConvertersForced());
}
