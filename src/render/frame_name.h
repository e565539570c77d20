// Output names for a run of frames: each holds one printf integer field, such as the
// "%03d" of "walk-%03d.png", that becomes the frame's number.
#pragma once

#include <string>

// True when pattern holds exactly one integer conversion (d, i, u, o, x or X, with flags,
// a width and a precision of at most two digits each, no length modifier) and no other
// conversion than "%%". Otherwise false, with problem saying what is wrong.
bool CheckFramePattern(const std::string& pattern, std::string* problem);

// The name of frame number from a pattern that CheckFramePattern accepted.
std::string FrameName(const std::string& pattern, int number);
