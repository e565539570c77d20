// Where the keys of a tween stand: "FILE@FRAME" read back, keys spread evenly, and the
// frames a run refuses.
#include "render/key_frames.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

TEST(KeyFrames, FrameIsReadAfterTheLastAtOnlyWhenAllDigits) {
  struct Case {
    const char* text;
    const char* file;
    bool hasFrame;
    int frame;
  };
  // clang-format off
  const Case cases[] = {
      {"wave.pos",             "wave.pos",       false, 0},
      {"wave.pos@12",          "wave.pos",       true,  12},
      {"wave.pos@0",           "wave.pos",       true,  0},
      {"me@home/wave.pos",     "me@home/wave.pos", false, 0},
      {"me@home/wave.pos@7",   "me@home/wave.pos", true, 7},
      {"take@2x.pos",          "take@2x.pos",    false, 0},
      {"pose@",                "pose@",          false, 0},
      {"pose@-3",              "pose@-3",        false, 0},
      {"pose@+3",              "pose@+3",        false, 0},
      {"pose@ 3",              "pose@ 3",        false, 0},
      {"pose@3@4",             "pose@3",         true,  4},
      {"pose@99999999999999",  "pose",           true,  INT_MAX},
  };
  // clang-format on
  for (const Case& c : cases) {
    const KeyArgument key = ReadKeyArgument(c.text);
    // Checked for every row: without a frame, the file must be the entire text, including any @ in
    // it.
    EXPECT_EQ(key.file, c.file) << c.text;
    EXPECT_EQ(key.hasFrame, c.hasFrame) << c.text;
    // The frame is compared only when one was given, so the 0 in the other rows is filler and
    // promises nothing about the field.
    if (c.hasFrame) {
      EXPECT_EQ(key.frame, c.frame) << c.text;
    }
  }
}

// Key j of K over N frames stands at j * (N - 1) / (K - 1), with halves rounded up. For 3 keys
// over 24 frames, key 1 is at 23 / 2 = 11.5, so frame 12, and the last is at 23.
TEST(KeyFrames, SpreadPutsKeyJAtRoundedJTimesNMinusOneOverKMinusOne) {
  struct Case {
    int keys;
    int frames;
    std::vector<int> expected;
  };
  // clang-format off
  const Case cases[] = {
      {2, 2,       {0, 1}},
      {2, 24,      {0, 23}},
      {3, 24,      {0, 12, 23}},     // 11.5 rounds up
      {3, 4,       {0, 2, 3}},       // 1.5 rounds up
      {4, 10,      {0, 3, 6, 9}},
      {5, 5,       {0, 1, 2, 3, 4}},
      {4, 6,       {0, 2, 3, 5}},    // 1.667, 3.333
      {3, 1000000, {0, 500000, 999999}},  // 499999.5 rounds up
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(SpreadKeyFrames(c.keys, c.frames), c.expected) << c.keys << " over " << c.frames;
  }
  // Any count that fits gives strictly rising frames from 0 to N - 1.
  for (int frames = 2; frames <= 40; frames++) {
    // Stops at keys == frames, where every frame is a key; with more keys than that, strictly
    // rising frames could not exist.
    for (int keys = 2; keys <= frames; keys++) {
      const std::vector<int> spread = SpreadKeyFrames(keys, frames);
      // An ASSERT, because front, back and the indexing below would be undefined on a vector that
      // is too short.
      ASSERT_EQ(spread.size(), static_cast<std::size_t>(keys));
      EXPECT_EQ(spread.front(), 0);
      EXPECT_EQ(spread.back(), frames - 1);
      // Strictly less, so two keys never round onto the same frame.
      for (int j = 1; j < keys; j++) EXPECT_LT(spread[j - 1], spread[j]) << keys << "/" << frames;
    }
  }
}

// Either every key names its frame or none does; a mixture is refused, naming the first key
// without one. Named frames need not start at 0 or reach the last frame, but must rise strictly
// and stay below the frame count.
TEST(KeyFrames, PlacesNamedOrSpreadKeysAndRefusesWhatCannotBe) {
  struct Case {
    std::vector<const char*> keys;
    int frames;
    std::vector<int> placed;  // empty: refused
    const char* complaint;    // a part of the refusal
  };
  // clang-format off
  const Case cases[] = {
      {{"a.pos", "b.pos", "c.pos"},         9,  {0, 4, 8},  ""},
      {{"a.pos@0", "b.pos@2", "c.pos@8"},   9,  {0, 2, 8},  ""},
      {{"a.pos@3", "b.pos@5"},              9,  {3, 5},     ""},
      {{"a.pos"},                           9,  {},         "at least two keys"},
      {{"a.pos", "b.pos"},                  0,  {},         "needs --frames"},
      {{"a.pos", "b.pos", "c.pos"},         2,  {},         "3 keys do not fit in 2 frames"},
      {{"a.pos@0", "b.pos", "c.pos@8"},     9,  {},         "the key b.pos names no frame"},
      {{"a.pos", "b.pos@4"},                9,  {},         "the key a.pos names no frame"},
      {{"a.pos@0", "b.pos@9"},              9,  {},         "b.pos@9 is beyond the last frame, 8"},
      {{"a.pos@0", "b.pos@4", "c.pos@4"},   9,  {},         "c.pos@4 must come after frame 4"},
      {{"a.pos@5", "b.pos@2"},              9,  {},         "b.pos@2 must come after frame 5"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<KeyArgument> keys;
    // Keys are built by the real reader, so a row is written as a user would type it and the
    // complaint can be matched against that same text, as in "b.pos@9 is beyond the last frame,
    // 8".
    for (const char* text : c.keys) keys.push_back(ReadKeyArgument(text));
    std::vector<int> placed;
    std::string problem;
    const bool ok = PlaceKeyFrames(keys, c.frames, &placed, &problem);
    SCOPED_TRACE(c.keys.front() + std::string(" ... over ") + std::to_string(c.frames));
    // An empty placed list marks a refusal, which is unambiguous because a successful run has at
    // least two keys.
    EXPECT_EQ(ok, !c.placed.empty()) << problem;
    if (ok) {
      EXPECT_EQ(placed, c.placed);
    } else {
      // On refusal only the complaint is checked, not what placed holds.
      EXPECT_NE(problem.find(c.complaint), std::string::npos) << problem;
    }
  }
}
