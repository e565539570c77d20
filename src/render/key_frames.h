// Where the keys of a tween stand among the frames: read from "FILE@FRAME" arguments, or
// spread evenly over the run when none names a frame.
#pragma once

#include <string>
#include <vector>

// One key as given on the command line.
struct KeyArgument {
  std::string typed;  // the argument as given, which messages show
  std::string file;
  // Whether a frame was named; frame is then at least 0, and a number too large for an
  // int reads as the largest int, beyond every run of frames.
  bool hasFrame = false;
  int frame = 0;
};

// Splits "FILE@FRAME". The frame is read after the last "@", and only when all that follows
// it is one or more digits; otherwise the whole text is the file's name, so a name holding
// "@" still works ("a@b.pos", "take@2x.pos", "pose@").
KeyArgument ReadKeyArgument(const std::string& text);

// The frames of keyCount keys spread evenly over frameCount frames: key j of K at
// round(j * (N - 1) / (K - 1)), halves rounded away from zero, so the first key is at frame
// 0 and the last at N - 1. Needs 2 <= keyCount <= frameCount; the frames then rise strictly.
std::vector<int> SpreadKeyFrames(int keyCount, int frameCount);

// The frame of each key over a run of frameCount frames (0 when --frames was not given): the
// frames they name, or spread evenly when none names one. False, with problem saying what
// is wrong in one line, when there are fewer than two keys, no frame count, more keys than
// frames, frames named for some keys only, or named frames that do not rise strictly or lie
// beyond the run.
bool PlaceKeyFrames(const std::vector<KeyArgument>& keys, int frameCount, std::vector<int>* frames,
                    std::string* problem);
