// The tween between key poses: exact at the keys, the mean halfway along a line, and a smooth
// curve that never leaves the range of the two keys around it.
#include "figure/tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

const Interpolation both[] = {Interpolation::Linear, Interpolation::Smooth};

// Keys of three numbers each that rise, peak, dip and stay, at uneven gaps, with numbers
// that no sum of binary fractions writes exactly.
std::vector<TweenKey> UnevenKeys() {
  return {{0, {0.1, -3.3, 1.0 / 3}},
          {7, {0.7, 12.9, 1.0 / 3}},
          {10, {2.3, -1e-7, 1.0 / 3}},
          {31, {-4.1, 6.02, 2.0 / 3}},
          {32, {-4.1, 6.02, 5.7}}};
}

// Random keys: count keys of one number at gaps of 1 to 40 frames, some numbers repeated.
std::vector<TweenKey> RandomKeys(std::mt19937* random, int count) {
  std::uniform_int_distribution<int> gap(1, 40);
  std::uniform_real_distribution<double> value(-100, 100);
  std::vector<TweenKey> keys;
  int frame = 0;
  for (int i = 0; i < count; i++) {
    const double number = i > 0 && (*random)() % 5 == 0 ? keys.back().values[0] : value(*random);
    keys.push_back({frame, {number}});
    frame += gap(*random);
  }
  return keys;
}

}  // namespace

TEST(Tween, KeysFramesGiveTheKeysNumbersExactlyAndTheEndsHold) {
  const std::vector<TweenKey> keys = UnevenKeys();
  for (const Interpolation interpolation : both) {
    for (const TweenKey& key : keys) {
      EXPECT_EQ(TweenAt(keys, interpolation, key.frame), key.values) << key.frame;
    }
    EXPECT_EQ(TweenAt(keys, interpolation, -5), keys.front().values);
    EXPECT_EQ(TweenAt(keys, interpolation, 1000), keys.back().values);
  }
}

TEST(Tween, LinearHalfwayIsTheMeanOfItsKeys) {
  // clang-format off
  const std::vector<TweenKey> keys = {
      {0,  {0.1,  -3.3,  1e6,     0.0}},
      {2,  {0.7,  12.9, -1e6,     1e-9}},
      {12, {-2.2,  0.05, 359.99, -180.0}},
      {52, {8.5,   8.5,  0.3,     7.77}}};
  // clang-format on
  for (std::size_t k = 0; k + 1 < keys.size(); k++) {
    const int middle = (keys[k].frame + keys[k + 1].frame) / 2;
    const std::vector<double> values = TweenAt(keys, Interpolation::Linear, middle);
    for (std::size_t c = 0; c < values.size(); c++) {
      EXPECT_NEAR(values[c], (keys[k].values[c] + keys[k + 1].values[c]) / 2, 1e-9)
          << "frame " << middle << ", number " << c;
    }
  }
}

TEST(Tween, SmoothStaysBetweenAndMovesOneWayFromKeyToKey) {
  std::mt19937 random(28);
  for (int trial = 0; trial < 200; trial++) {
    const std::vector<TweenKey> keys = RandomKeys(&random, 2 + trial % 7);
    for (std::size_t k = 0; k + 1 < keys.size(); k++) {
      const double a = keys[k].values[0];
      const double b = keys[k + 1].values[0];
      double previous = a;
      for (int frame = keys[k].frame; frame <= keys[k + 1].frame; frame++) {
        const double value = TweenAt(keys, Interpolation::Smooth, frame)[0];
        ASSERT_GE(value, std::min(a, b)) << "trial " << trial << " frame " << frame;
        ASSERT_LE(value, std::max(a, b)) << "trial " << trial << " frame " << frame;
        // Each step goes the way from a to b, or stays.
        ASSERT_GE((value - previous) * (b - a), 0) << "trial " << trial << " frame " << frame;
        previous = value;
      }
    }
  }
}

TEST(Tween, SmoothIsFlatWhereANumberPeaksOrDipsAtAKeyAndItsSlopeRunsOn) {
  // A peak at frame 1000 and a dip at 3000, and a key at 2000 that a rising stretch passes
  // through; gaps long enough to read the slope from one frame to the next.
  const std::vector<TweenKey> keys = {{0, {0}},     {1000, {10}}, {2000, {4}},
                                      {3000, {-2}}, {4000, {9}},  {5000, {9.5}}};
  const auto at = [&](int frame) { return TweenAt(keys, Interpolation::Smooth, frame)[0]; };
  // A cubic with zero slope moves by the square of the step, a cubic with slope 6/1000
  // by some 6/1000 a frame.
  for (const int extreme : {1000, 3000}) {
    EXPECT_LT(std::fabs(at(extreme + 1) - at(extreme)), 1e-4) << extreme;
    EXPECT_LT(std::fabs(at(extreme) - at(extreme - 1)), 1e-4) << extreme;
  }
  EXPECT_LE(at(999), 10);
  EXPECT_LE(at(1001), 10);
  EXPECT_GE(at(2999), -2);
  EXPECT_GE(at(3001), -2);
  // Through the key at 2000 the slope is the same on both sides, and not flat.
  const double before = at(2000) - at(1999);
  const double after = at(2001) - at(2000);
  EXPECT_LT(before, -1e-3);
  EXPECT_NEAR(after, before, 1e-5);
}

TEST(Tween, SmoothThroughTwoKeysIsTheStraightLine) {
  const std::vector<TweenKey> keys = {{3, {1.5, -2}}, {13, {6.5, 8}}};
  for (int frame = 3; frame <= 13; frame++) {
    const std::vector<double> smooth = TweenAt(keys, Interpolation::Smooth, frame);
    const std::vector<double> linear = TweenAt(keys, Interpolation::Linear, frame);
    EXPECT_NEAR(smooth[0], linear[0], 1e-12) << frame;
    EXPECT_NEAR(smooth[1], linear[1], 1e-12) << frame;
  }
}
