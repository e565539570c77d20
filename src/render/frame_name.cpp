#include "render/frame_name.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Reads at most two digits at pattern[*at]; false when there are more.
bool SkipShortNumber(const std::string& pattern, std::size_t* at) {
  int digits = 0;
  while (*at < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[*at]))) {
    ++*at;
    ++digits;
  }
  return digits <= 2;
}

}  // namespace

bool CheckFramePattern(const std::string& pattern, std::string* problem) {
  int fields = 0;
  for (std::size_t at = 0; at < pattern.size(); at++) {
    if (pattern[at] != '%') continue;
    at++;
    if (at < pattern.size() && pattern[at] == '%') continue;
    while (at < pattern.size() && std::strchr("-+ #0", pattern[at])) at++;
    bool shortEnough = SkipShortNumber(pattern, &at);
    if (at < pattern.size() && pattern[at] == '.') {
      at++;
      shortEnough = SkipShortNumber(pattern, &at) && shortEnough;
    }
    // The frame number is handed over as an int, so only the plain int conversions fit;
    // anything else would read an argument that is not there.
    if (at >= pattern.size() || !std::strchr("diuoxX", pattern[at])) {
      *problem = "the name " + pattern +
                 " holds a % that is not an integer field such as %03d (write %% for a %)";
      return false;
    }
    if (!shortEnough) {
      *problem = "the frame number field in " + pattern + " is too wide (at most 99)";
      return false;
    }
    fields++;
  }
  if (fields != 1) {
    *problem = "with --frames, the name " + pattern + (fields == 0 ? " needs" : " must have just") +
               " one integer field for the frame number, such as %03d";
    return false;
  }
  return true;
}

std::string FrameName(const std::string& pattern, int number) {
  // CheckFramePattern has made sure the pattern takes exactly this one int.
  const int length = std::snprintf(nullptr, 0, pattern.c_str(), number);
  std::string name(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(&name[0], name.size(), pattern.c_str(), number);
  name.resize(static_cast<std::size_t>(length));
  return name;
}
