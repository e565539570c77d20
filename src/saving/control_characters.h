// Names read as UTF-8 text, for the places that must not pass a control character on: a
// terminal, which may act on one, and a line of a text file, which one can break.
#pragma once

#include <cstddef>
#include <string>

// The character that starts at text[at], which must lie within text.
struct NameCharacter {
  std::size_t length;  // in bytes: a whole UTF-8 sequence, or 1 for a byte that starts none
  bool valid;          // a whole UTF-8 sequence (ASCII included)
  // C0 (below 0x20), DEL, or C1: U+0080 to U+009F, and also a lone byte 0x80 to 0x9F, which
  // a terminal that reads 8-bit characters takes as one.
  bool control;
};
NameCharacter ReadNameCharacter(const std::string& text, std::size_t at);

// Whether text holds a control character, as NameCharacter counts them.
bool HoldsControlCharacter(const std::string& text);

// text with every control character written out as escapes, byte by byte (a newline as \n,
// ESC as \x1b, the C1 CSI as \xc2\x9b), so that a name cannot break a message into two lines
// or drive the terminal. Every other byte stays as it is.
std::string EscapeControlCharacters(const std::string& text);

// The same, and every byte that is not part of a valid UTF-8 character written out too.
// Other characters, such as walk€.png, stay as they are.
std::string Printable(const std::string& text);
