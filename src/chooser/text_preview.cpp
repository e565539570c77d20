#include "chooser/text_preview.h"

#include <FL/Enumerations.H>
#include <FL/fl_draw.H>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace {

// The length of the UTF-8 sequence that starts with lead, or 0 for a byte no sequence
// starts with.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xe0) == 0xc0) return 2;
  if ((lead & 0xf0) == 0xe0) return 3;
  if ((lead & 0xf8) == 0xf0) return 4;
  return 0;
}

// Text the chooser would show: printable ASCII, white space and whole UTF-8 sequences, up
// to a zero byte if there is one. A sequence cut off by the end of what was read is dropped.
bool Printable(std::string* text) {
  const std::size_t end = text->find('\0');
  if (end != std::string::npos) text->resize(end);
  if (text->empty()) return false;
  for (std::size_t at = 0; at < text->size();) {
    const unsigned char c = static_cast<unsigned char>((*text)[at]);
    const int length = SequenceLength(c);
    if (length == 0) return false;
    if (length == 1 && !std::isprint(c) && !std::isspace(c)) return false;
    if (at + length > text->size()) {
      text->resize(at);
      break;
    }
    for (int i = 1; i < length; i++) {
      if ((static_cast<unsigned char>((*text)[at + i]) & 0xc0) != 0x80) return false;
    }
    at += static_cast<std::size_t>(length);
  }
  return !text->empty();
}

}  // namespace

TextPreview::TextPreview(const std::string& start, int width, int height, int textSize)
    : Fl_Image(width > 0 ? width : 1, height > 0 ? height : 1, 0),
      text_(start),
      printable_(Printable(&text_)),
      textSize_(textSize) {
  // The chooser shows only a picture that has some data, and this one draws itself.
  static const char* const noData[1] = {""};
  data(noData, 1);
}

Fl_Image* TextPreview::copy(int width, int height) {
  return new TextPreview(text_, width, height, textSize_);
}

void TextPreview::draw(int x, int y, int w, int h, int cx, int cy) {
  // The chooser centres a picture in its box, 10 pixels in from the box's edges, but its text
  // starts 3 pixels in; so the text reaches out of the picture by the difference.
  const int reach = 7;
  fl_push_clip(x - reach, y - reach, w + 2 * reach, h + 2 * reach);
  fl_color(FL_FOREGROUND_COLOR);
  const int left = x - cx - reach, top = y - cy - reach;
  const int width = this->w() + 2 * reach, height = this->h() + 2 * reach;
  // Drawn without symbols: a file's text is shown as it is, "@" and all.
  if (printable_) {
    fl_font(FL_COURIER, textSize_);
    fl_draw(text_.c_str(), left, top, width, height,
            FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP, nullptr, 0);
  } else {
    fl_font(FL_HELVETICA, 75);
    fl_draw("?", left, top, width, height, FL_ALIGN_CENTER, nullptr, 0);
  }
  fl_pop_clip();
}

TextPreview* ReadTextPreview(int fd, int width, int height, int textSize) {
  std::string start(textPreviewBytes, '\0');
  std::size_t length = 0;
  while (length < start.size()) {
    const ssize_t got = read(fd, &start[length], start.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    length += static_cast<std::size_t>(got);
  }
  start.resize(length);
  return new TextPreview(start, width, height, textSize);
}
