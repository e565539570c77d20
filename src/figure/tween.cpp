// Linear and monotone cubic tweens between keys, one number at a time.
#include "figure/tween.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

double Sign(double x) {
  return x > 0 ? 1 : x < 0 ? -1 : 0;
}

// The slope of number c's line from key i to key i + 1.
double Secant(const std::vector<TweenKey>& keys, std::size_t c, std::size_t i) {
  return (keys[i + 1].values[c] - keys[i].values[c]) / (keys[i + 1].frame - keys[i].frame);
}

// Steffen's slope of number c at key i ("A simple method for monotonic interpolation in one
// dimension", 1990). Inside, it is at most twice the smaller of the two secants beside it
// and zero where they differ in sign or one is flat, which keeps every piece monotone. At
// an end, the slope of the parabola through the first (or last) three keys, held within the
// same bounds; with two keys only, the straight line.
double Slope(const std::vector<TweenKey>& keys, std::size_t c, std::size_t i) {
  const std::size_t last = keys.size() - 1;
  if (last == 1) return Secant(keys, c, 0);
  if (i == 0 || i == last) {
    // The end's own interval and its neighbour, seen from the end.
    const std::size_t near = i == 0 ? 0 : last - 1;
    const std::size_t far = i == 0 ? 1 : last - 2;
    const double hNear = keys[near + 1].frame - keys[near].frame;
    const double hFar = keys[far + 1].frame - keys[far].frame;
    const double dNear = Secant(keys, c, near);
    const double dFar = Secant(keys, c, far);
    const double p = dNear * (1 + hNear / (hNear + hFar)) - dFar * hNear / (hNear + hFar);
    if (p * dNear <= 0) return 0;
    if (std::fabs(p) > 2 * std::fabs(dNear)) return 2 * dNear;
    return p;
  }
  const double hBefore = keys[i].frame - keys[i - 1].frame;
  const double hAfter = keys[i + 1].frame - keys[i].frame;
  const double dBefore = Secant(keys, c, i - 1);
  const double dAfter = Secant(keys, c, i);
  const double p = (dBefore * hAfter + dAfter * hBefore) / (hBefore + hAfter);
  return (Sign(dBefore) + Sign(dAfter)) *
         std::min({std::fabs(dBefore), std::fabs(dAfter), 0.5 * std::fabs(p)});
}

}  // namespace

std::vector<double> TweenAt(const std::vector<TweenKey>& keys, Interpolation interpolation,
                            int frame) {
  if (keys.empty()) return {};
  if (frame <= keys.front().frame) return keys.front().values;
  if (frame >= keys.back().frame) return keys.back().values;
  // The key at or before frame; the one after it exists, as frame is before the last.
  std::size_t k = 0;
  while (keys[k + 1].frame <= frame) k++;
  const TweenKey& from = keys[k];
  const TweenKey& to = keys[k + 1];
  if (frame == from.frame) return from.values;

  const double h = to.frame - from.frame;
  const double s = (frame - from.frame) / h;
  std::vector<double> values(from.values.size());
  for (std::size_t c = 0; c < values.size(); c++) {
    const double a = from.values[c];
    const double b = to.values[c];
    if (interpolation == Interpolation::Linear) {
      values[c] = a + (b - a) * s;
      continue;
    }
    // The cubic Hermite basis on [0, 1], the slopes scaled to the interval.
    const double mA = Slope(keys, c, k) * h;
    const double mB = Slope(keys, c, k + 1) * h;
    const double r = 1 - s;
    const double value =
        a * (1 + 2 * s) * r * r + mA * s * r * r + b * s * s * (3 - 2 * s) - mB * s * s * r;
    // The curve stays between a and b; this only catches the last bit of rounding.
    values[c] = std::clamp(value, std::min(a, b), std::max(a, b));
  }
  return values;
}
