// The file chooser's preview of a file that holds no picture: its first lines, shown as the
// chooser shows them, but as a picture the program made from a descriptor it opened itself,
// so that the chooser never opens the file.
#pragma once

#include <FL/Fl_Image.H>

#include <string>

class TextPreview : public Fl_Image {
 public:
  // start: the first bytes of the file. Printable text is drawn in lines from the top left,
  // in a fixed-width font of textSize; anything else as one large "?", as the chooser does.
  TextPreview(const std::string& start, int width, int height, int textSize);

  // Whether the start of the file is printable text (UTF-8, with spaces and line breaks).
  bool printable() const { return printable_; }
  const std::string& text() const { return text_; }

  Fl_Image* copy(int width, int height) override;
  void draw(int x, int y, int w, int h, int cx = 0, int cy = 0) override;

 private:
  std::string text_;
  bool printable_;
  int textSize_;
};

// How much of a file the chooser shows as text.
constexpr std::size_t textPreviewBytes = 2047;

// The preview of the start of the regular file open on fd, read from its current offset
// without waiting; the caller owns it.
TextPreview* ReadTextPreview(int fd, int width, int height, int textSize);
