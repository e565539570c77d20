// Output names of a run of frames: which patterns hold one frame number field, and the
// names they give.
#include "render/frame_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PatternCase {
  const char* pattern;
  bool accepted;
  const char* frame7;  // the name of frame 7 when accepted; else a word of the complaint
};

// clang-format off
const PatternCase patternCases[] = {
    {"walk-%03d.ray",   true,  "walk-007.ray"},
    {"%d.png",          true,  "7.png"},
    {"a%%b-%-3i|.bmp",  true,  "a%b-7  |.bmp"},
    {"f-%x-%%.png",     true,  "f-7-%.png"},
    {"f-%05.3u.png",    true,  "f-  007.png"},
    {"still.png",       false, "needs one integer field"},
    {"100%%.png",       false, "needs one integer field"},
    {"f-%d-%03d.png",   false, "must have just one"},
    {"f-%s.png",        false, "not an integer field"},
    {"f-%ld.png",       false, "not an integer field"},
    {"f-%n.png",        false, "not an integer field"},
    {"f-%*d.png",       false, "not an integer field"},
    {"f-%",             false, "not an integer field"},
    {"f-%100d.png",     false, "too wide"},
    {"f-%.100d.png",    false, "too wide"},
};
// clang-format on

void PrintTo(const PatternCase& test, std::ostream* out) {
  *out << test.pattern;
}

class FramePattern : public testing::TestWithParam<PatternCase> {};

TEST_P(FramePattern, AcceptsOneIntegerFieldAndNamesTheFrame) {
  const PatternCase& test = GetParam();
  std::string problem;
  EXPECT_EQ(CheckFramePattern(test.pattern, &problem), test.accepted) << problem;
  if (test.accepted) {
    EXPECT_EQ(FrameName(test.pattern, 7), test.frame7);
  } else {
    EXPECT_NE(problem.find(test.frame7), std::string::npos) << problem;
    EXPECT_NE(problem.find(test.pattern), std::string::npos) << "names the pattern: " << problem;
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, FramePattern, testing::ValuesIn(patternCases),
                         [](const testing::TestParamInfo<PatternCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });

TEST(FrameName, GrowsPastTheFieldWidth) {
  EXPECT_EQ(FrameName("f-%02d.ray", 123), "f-123.ray");
}

}  // namespace
