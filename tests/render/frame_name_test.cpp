// Output names of a run of frames: which patterns hold one frame number field, and the
// names they give.
#include "render/frame_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The accepted field decides how frame7 is used: an accepted row compares it with the whole name,
// a refused row looks for it anywhere in the complaint, so a refused row needs only a telling
// fragment.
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

// Holds no state; TEST_P needs a class of its own so that the rows reach this test through
// GetParam.
class FramePattern : public testing::TestWithParam<PatternCase> {};

// CheckFramePattern runs first, and FrameName is called only on rows meant to be accepted, so no
// refused pattern such as "f-%s.png" or "f-%n.png" is ever formatted with a number.
TEST_P(FramePattern, AcceptsOneIntegerFieldAndNamesTheFrame) {
  const PatternCase& test = GetParam();
  std::string problem;
  EXPECT_EQ(CheckFramePattern(test.pattern, &problem), test.accepted) << problem;
  if (test.accepted) {
    // Field flags follow printf. For "f-%05.3u.png" the precision turns 7 into 007, and because a
    // precision cancels the zero flag, the width of five is filled with spaces: "f-  007.png".
    EXPECT_EQ(FrameName(test.pattern, 7), test.frame7);
  } else {
    // If a bad pattern were accepted and problem stayed empty, this search would fail too.
    EXPECT_NE(problem.find(test.frame7), std::string::npos) << problem;
    EXPECT_NE(problem.find(test.pattern), std::string::npos) << "names the pattern: " << problem;
  }
}

// Rows are numbered from 0 in table order, so inserting one in the middle renames every case after
// it.
INSTANTIATE_TEST_SUITE_P(Patterns, FramePattern, testing::ValuesIn(patternCases),
                         [](const testing::TestParamInfo<PatternCase>& info) {
                           // Test names may not hold characters such as % or a dot, so the index
                           // stands in for the pattern.
                           return "Case" + std::to_string(info.index);
                         });

// Here frames is a count, so the frames that can be found run from 0 to frames - 1: "a11" is frame
// 11 of "a%d" when there are 12 frames, and no frame when there are 11.
struct FindCase {
  const char* pattern;
  const char* name;
  int frames;
  int frame;  // the frame whose name it is, or -1 for none
};

// Names that two patterns can share, and near misses, for every way a field can look.
// clang-format off
const FindCase findCases[] = {
    {"f%d",         "f10",       12,  10},
    {"f%02d",       "f10",       12,  10},
    {"f%02d",       "f1",        12,  -1},
    {"f%d",         "f01",       12,  -1},
    {"a%d",         "a11",       12,  11},
    {"a1%d",        "a11",       12,   1},
    {"a1%d",        "a1",        12,  -1},
    {"a%d",         "a11",       11,  -1},
    {"f%d",         "f-1",       12,  -1},
    {"f%d",         "f99999999999999999999", 12, -1},
    {"w-%03d.png",  "w-007.png", 12,   7},
    {"w-%03d.png",  "w-007.bmp", 12,  -1},
    {"x%#x",        "x0xa",      12,  10},
    {"x%X.ray",     "xB.ray",    12,  11},
    {"o%#o",        "o010",      12,   8},
    {"s%-3d|",      "s7  |",     12,   7},
    {"s%3d|",       "s  7|",     12,   7},
    {"s%+d",        "s+3",       12,   3},
    {"s% d",        "s 3",       12,   3},
    {"p%.0d",       "p",         12,   0},
    {"p%3.0d",      "p   ",      12,   0},
    {"100%%-%d",    "100%-5",    12,   5},
    {"100%%-%d",    "100%%-5",   12,  -1},
    {"d%d/x.png",   "d4/x.png",  12,   4},
};
// clang-format on

void PrintTo(const FindCase& test, std::ostream* out) {
  *out << test.pattern << " " << test.name;
}

class FindFrameOfName : public testing::TestWithParam<FindCase> {};

// A name counts only if the pattern would write exactly that text for the frame. "f%02d" refuses
// "f1", since frame 1 is written "f01", while "a1%d" takes "a11" as frame 1 because the first 1 is
// literal.
TEST_P(FindFrameOfName, ReadsTheNumberBack) {
  const FindCase& test = GetParam();
  // Starts at -1, which no found row expects, so a success that leaves the number unset still
  // fails the comparison below.
  int frame = -1;
  // The sign of the expected frame doubles as the expected result; after a refusal, the value left
  // in frame is not checked.
  EXPECT_EQ(FindFrame(test.pattern, test.name, test.frames, &frame), test.frame >= 0);
  if (test.frame >= 0) {
    EXPECT_EQ(frame, test.frame);
  }
}

INSTANTIATE_TEST_SUITE_P(Names, FindFrameOfName, testing::ValuesIn(findCases),
                         [](const testing::TestParamInfo<FindCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });

// A field width is a minimum: 123 under "%02d" keeps all three digits instead of being cut to two.
TEST(FrameName, GrowsPastTheFieldWidth) {
  EXPECT_EQ(FrameName("f-%02d.ray", 123), "f-123.ray");
}

}  // namespace
