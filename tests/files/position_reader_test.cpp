#include "files/position_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Loading cannot be made to take memory in proportion to the file: a file that names
// one control a million times reads into one pair holding the last value.
TEST(PositionReader, RepeatedIndexKeepsOnePairWithTheLastValue) {
  FILE* in = std::tmpfile();
  ASSERT_NE(in, nullptr);
  std::fputs("0.2 3 -50 0 0 0 0\n", in);
  for (int i = 0; i < 1000000; i++)
    std::fprintf(in, "3 %d\n7 1\n", i);
  std::rewind(in);

  PositionRecord record;
  ASSERT_TRUE(ReadPositionStream(in, 14, &record));
  std::fclose(in);

  ASSERT_EQ(record.pairs.size(), 2u);
  EXPECT_EQ(record.pairs[0].index, 3u);
  EXPECT_EQ(record.pairs[0].value, 999999);
  EXPECT_EQ(record.pairs[1].index, 7u);
}
