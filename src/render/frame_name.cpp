#include "render/frame_name.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// Where the one integer field of an accepted pattern starts (its "%") and ends (one past
// its conversion letter).
void LocateField(const std::string& pattern, std::size_t* start, std::size_t* end) {
  for (std::size_t at = 0; at < pattern.size(); at++) {
    if (pattern[at] != '%') continue;
    if (at + 1 < pattern.size() && pattern[at + 1] == '%') {
      at++;
      continue;
    }
    *start = at;
    *end = pattern.find_first_of("diuoxX", at + 1) + 1;
    return;
  }
  *start = *end = pattern.size();
}

// The number that a field converted with letter gave as text: padding, a sign and a base's
// prefix around the digits, or nothing at all for 0 with a precision of 0.
bool ReadField(const std::string& text, char letter, long long* number) {
  const int base = letter == 'o' ? 8 : letter == 'x' || letter == 'X' ? 16 : 10;
  std::size_t at = text.find_first_not_of(" +");
  if (at == std::string::npos) {
    *number = 0;
    return true;
  }
  const char* digits = text.c_str() + at;
  char* after = nullptr;
  errno = 0;
  *number = std::strtoll(digits, &after, base);
  if (errno != 0 || after == digits) return false;
  return std::strspn(after, " ") == std::strlen(after);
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

bool FindFrame(const std::string& pattern, const std::string& name, int frames, int* frame) {
  std::size_t start = 0;
  std::size_t end = 0;
  LocateField(pattern, &start, &end);
  const std::string before = UnescapePercent(pattern.substr(0, start));
  const std::string after = UnescapePercent(pattern.substr(end));
  if (name.size() < before.size() + after.size() || name.compare(0, before.size(), before) != 0 ||
      name.compare(name.size() - after.size(), after.size(), after) != 0) {
    return false;
  }
  long long number = 0;
  const std::string field = name.substr(before.size(), name.size() - before.size() - after.size());
  if (!ReadField(field, pattern[end - 1], &number) || number < 0 || number >= frames) return false;
  if (FrameName(pattern, static_cast<int>(number)) != name) return false;
  *frame = static_cast<int>(number);
  return true;
}

std::size_t FieldStart(const std::string& pattern) {
  std::size_t start = 0;
  std::size_t end = 0;
  LocateField(pattern, &start, &end);
  return start;
}

std::string RenamePattern(const std::string& pattern,
                          std::string (*rename)(const std::string& name)) {
  std::size_t start = 0;
  std::size_t end = 0;
  LocateField(pattern, &start, &end);
  // The field stands in as a character the pattern does not hold, which no rename takes for
  // a "/" or a ".".
  char stand = 1;
  while (stand < 32 && pattern.find(stand) != std::string::npos) stand++;
  if (start == end || stand == 32) return rename(pattern);
  std::string renamed = rename(pattern.substr(0, start) + stand + pattern.substr(end));
  const std::size_t at = renamed.find(stand);
  if (at != std::string::npos) renamed.replace(at, 1, pattern.substr(start, end - start));
  return renamed;
}

std::string UnescapePercent(const std::string& part) {
  std::string plain;
  for (std::size_t at = 0; at < part.size(); at++) {
    plain += part[at];
    if (part[at] == '%' && at + 1 < part.size() && part[at + 1] == '%') at++;
  }
  return plain;
}

std::string EscapePercent(const std::string& text) {
  std::string part;
  for (const char c : text) {
    part += c;
    if (c == '%') part += '%';
  }
  return part;
}
