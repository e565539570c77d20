// The poses of a run of keys: each key's numbers as its position file holds them, and the
// pose of any frame tweened from them, drawn as --pose draws a file of that frame's numbers.
#pragma once

#include <string>
#include <vector>

#include "figure/pose.h"
#include "figure/tween.h"
#include "formats/position_reader.h"

// A key's numbers, in this order: the camera's seven as a position file's first line holds
// them (elevation, azimuth, dolly, spare, target x, y, z), then the fourteen controls.
const int KeyNumberCount = 7 + FigureControlCount;

// The numbers of a key read from a file: its camera as the file has it, or with camera (six
// numbers, as --camera gives them) in its place, the spare kept; the controls the file names,
// and the starting values of the others, as --pose applies a file over the starting pose.
std::vector<double> KeyNumbers(const PositionRecord& record, const float* camera = nullptr);

// The pose of numbers (KeyNumbers' order), as --pose makes it from a file that holds them:
// the camera through the position file's rule (a negative elevation gets one turn), the
// controls as they are.
Pose PoseOfNumbers(const std::vector<double>& numbers);

// The pose of frame, tweened from the keys.
Pose KeyedPose(const std::vector<TweenKey>& keys, Interpolation interpolation, int frame);
