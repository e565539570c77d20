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

// The frame in [0, frames) that a pattern CheckFramePattern accepted names name; false when
// none does. Needs no list of names: the number is read back from where the field stands
// and checked by naming that frame again.
bool FindFrame(const std::string& pattern, const std::string& name, int frames, int* frame);

// Where the field of a pattern CheckFramePattern accepted starts: the index of its "%".
std::size_t FieldStart(const std::string& pattern);

// The pattern whose names are rename's of the names of pattern's frames, for a rename that
// looks only at where the last "/" and the last "." of a name are (a frame's number holds
// neither): rename applied to the pattern, its field kept whole. When rename cuts the field
// away, the names are one name for every frame, and so is the pattern returned.
std::string RenamePattern(const std::string& pattern,
                          std::string (*rename)(const std::string& name));
// A part of a pattern that holds no field as the text it gives: each "%%" as one "%".
std::string UnescapePercent(const std::string& part);
// Text as a part of a pattern that gives it: each "%" doubled.
std::string EscapePercent(const std::string& text);
