// The frames of the keys of a tween, named or spread evenly.
#include "render/key_frames.h"

#include <climits>

// Each early return leaves the whole text as the file and hasFrame false; the split is made only
// once every character after the "@" has proved to be a digit. "a@3@7" gives file "a@3" and frame
// 7.
KeyArgument ReadKeyArgument(const std::string& text) {
  KeyArgument key;
  key.typed = text;
  key.file = text;
  const std::string::size_type at = text.rfind('@');
  if (at == std::string::npos || at + 1 == text.size()) return key;
  long long frame = 0;
  for (std::string::size_type i = at + 1; i < text.size(); i++) {
    if (text[i] < '0' || text[i] > '9') return key;
    frame = frame * 10 + (text[i] - '0');
    // Capping after each digit also keeps the next multiplication by ten within long long, however
    // many digits follow.
    if (frame > INT_MAX) frame = INT_MAX;  // stays there: beyond every run
  }
  key.file = text.substr(0, at);
  key.hasFrame = true;
  key.frame = static_cast<int>(frame);
  return key;
}

std::vector<int> SpreadKeyFrames(int keyCount, int frameCount) {
  std::vector<int> frames;
  if (keyCount < 2 || frameCount < keyCount) return frames;
  // round(a / b) for a, b >= 0, halves up, as floor((2a + b) / 2b), in whole numbers so that
  // no key lands a frame off by rounding error.
  const long long b = keyCount - 1;
  for (int j = 0; j < keyCount; j++) {
    // Widened before multiplying, as the product may not fit an int. For 3 keys over 10 frames b
    // is 2 and a is 0, 9 and 18, which gives frames 0, 5 and 9: the middle 4.5 goes up.
    const long long a = static_cast<long long>(j) * (frameCount - 1);
    frames.push_back(static_cast<int>((2 * a + b) / (2 * b)));
  }
  return frames;
}

// Checks the counts first, then each key in order, and reports the first problem found. After a
// false return, frames may already hold the keys before the bad one.
bool PlaceKeyFrames(const std::vector<KeyArgument>& keys, int frameCount, std::vector<int>* frames,
                    std::string* problem) {
  frames->clear();
  const int count = static_cast<int>(keys.size());
  if (count < 2) {
    *problem = "--key needs at least two keys, one to start from and one to go to";
    return false;
  }
  // Tested before the keys are compared with the frames, or a missing --frames would be reported
  // as too many keys.
  if (frameCount == 0) {
    *problem = "--key needs --frames N, the number of frames the keys are spread over";
    return false;
  }
  if (count > frameCount) {
    *problem = std::to_string(count) + " keys do not fit in " + std::to_string(frameCount) +
               " frames: give no more --key than --frames";
    return false;
  }
  int named = 0;
  for (const KeyArgument& key : keys) named += key.hasFrame ? 1 : 0;
  if (named == 0) {
    *frames = SpreadKeyFrames(count, frameCount);
    return true;
  }
  for (int i = 0; i < count; i++) {
    const KeyArgument& key = keys[i];
    if (!key.hasFrame) {
      *problem = "the key " + key.file +
                 " names no frame: give FILE@FRAME for every --key, or for none to spread "
                 "them evenly";
      return false;
    }
    if (key.frame > frameCount - 1) {
      *problem =
          "the key " + key.typed + " is beyond the last frame, " + std::to_string(frameCount - 1);
      return false;
    }
    // The previous key is known to name a frame, since the loop would have returned at it
    // otherwise. Equal frames are refused too.
    if (i > 0 && key.frame <= keys[i - 1].frame) {
      *problem = "the key " + key.typed + " must come after frame " +
                 std::to_string(keys[i - 1].frame) + ": key frames rise from one --key to the next";
      return false;
    }
    frames->push_back(key.frame);
  }
  return true;
}
