#include "saving/control_characters.h"

namespace {

bool IsContinuation(unsigned char byte) {
  return (byte & 0xc0) == 0x80;
}

// The length of the UTF-8 sequence at text[at], 0 when it is not a valid one: no overlong
// form, no surrogate, nothing past U+10FFFF.
std::size_t SequenceLength(const std::string& text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte, narrower after some leads
  unsigned char high = 0xbf;
  if (lead < 0x80) return 1;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  const unsigned char second = static_cast<unsigned char>(text[at + 1]);
  if (second < low || second > high) return 0;
  for (std::size_t k = 2; k < length; k++) {
    if (!IsContinuation(static_cast<unsigned char>(text[at + k]))) return 0;
  }
  return length;
}

}  // namespace

NameCharacter ReadNameCharacter(const std::string& text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = SequenceLength(text, at);
  if (length == 0) return {1, false, lead >= 0x80 && lead <= 0x9f};
  if (length == 1) return {1, true, lead < 0x20 || lead == 0x7f};
  // U+0080 to U+009F are the two bytes c2 80 to c2 9f.
  const bool c1 = lead == 0xc2 && static_cast<unsigned char>(text[at + 1]) <= 0x9f;
  return {length, true, c1};
}

bool HoldsControlCharacter(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const NameCharacter character = ReadNameCharacter(text, at);
    if (character.control) return true;
    at += character.length;
  }
  return false;
}

namespace {

// text with each character that escape says so written out byte by byte.
std::string Escape(const std::string& text, bool (*escape)(const NameCharacter&)) {
  static const char hex[] = "0123456789abcdef";
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    const NameCharacter character = ReadNameCharacter(text, at);
    if (!escape(character)) {
      shown.append(text, at, character.length);
    } else {
      for (std::size_t k = at; k < at + character.length; k++) {
        const unsigned char byte = static_cast<unsigned char>(text[k]);
        if (byte == '\n') {
          shown += "\\n";
        } else if (byte == '\t') {
          shown += "\\t";
        } else if (byte == '\r') {
          shown += "\\r";
        } else {
          shown += "\\x";
          shown += hex[byte >> 4];
          shown += hex[byte & 0xf];
        }
      }
    }
    at += character.length;
  }
  return shown;
}

}  // namespace

std::string EscapeControlCharacters(const std::string& text) {
  return Escape(text, [](const NameCharacter& character) { return character.control; });
}

std::string Printable(const std::string& text) {
  return Escape(
      text, [](const NameCharacter& character) { return character.control || !character.valid; });
}
