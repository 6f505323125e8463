// The content buffer's warning about an open text object.
#include "pdf/content/zr_output_streams.h"

#include <gtest/gtest.h>

namespace {

TEST(ZROutPutStreamsTest, WarnsWhenWrittenInsideATextObject) {
  ZROutPutStreams buffer;
  EXPECT_EQ(buffer.State(), 0);
  buffer.SetInText(true);
  EXPECT_TRUE(buffer.InText());
  EXPECT_EQ(buffer.State(), 1);
}

}  // namespace
