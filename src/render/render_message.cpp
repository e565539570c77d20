#include "render/render_message.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "saving/control_characters.h"

std::string Printable(const std::string& text) {
  static const char hex[] = "0123456789abcdef";
  std::string printable;
  for (std::size_t at = 0; at < text.size();) {
    const NameCharacter character = ReadNameCharacter(text, at);
    if (character.valid && !character.control) {
      printable.append(text, at, character.length);
    } else {
      // A control character or a byte that is not text: each of its bytes written out.
      for (std::size_t k = at; k < at + character.length; k++) {
        const unsigned char byte = static_cast<unsigned char>(text[k]);
        if (byte == '\n') {
          printable += "\\n";
        } else if (byte == '\t') {
          printable += "\\t";
        } else if (byte == '\r') {
          printable += "\\r";
        } else {
          printable += "\\x";
          printable += hex[byte >> 4];
          printable += hex[byte & 0xf];
        }
      }
    }
    at += character.length;
  }
  return printable;
}

void Tell(const std::string& problem) {
  std::fprintf(stderr, "modeler-render: %s\n", Printable(problem).c_str());
  std::fflush(stderr);
}

bool CloseStandardOutput() {
  // A failed write leaves the stream's error mark; the flush reports what was buffered.
  const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
  const int error = errno;
  // A stream that was closed from the start and never written to has nothing to lose.
  const bool closed = std::fclose(stdout) == 0 || errno == EBADF;
  if (flushed && closed) return true;
  Tell(std::string("cannot write standard output: ") + std::strerror(flushed ? errno : error));
  return false;
}
