// The numbers of a frame between key poses: every number of a key moves on its own from key
// to key, along a straight line or a smooth curve that never overshoots. Plain functions over
// vectors of numbers, so that the same tween serves any pose, and tests need no drawing.
#pragma once

#include <vector>

enum class Interpolation {
  // Straight lines from key to key, a + (b - a) * s.
  Linear,
  // A monotone cubic Hermite curve (Steffen's slopes): it passes through every key with a
  // continuous slope, stays between the two keys around it, and is flat where a number
  // peaks or dips at a key, so a motion neither overshoots nor jerks.
  Smooth,
};

struct TweenKey {
  int frame;
  std::vector<double> values;
};

// The numbers at frame. keys holds at least one key, their frames strictly rising, each
// with the same count of values. At a key's frame the key's numbers themselves come back,
// not a computed value; before the first key the first key's numbers hold, after the last
// the last's.
std::vector<double> TweenAt(const std::vector<TweenKey>& keys, Interpolation interpolation,
                            int frame);
