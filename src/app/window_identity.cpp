#include "app/window_identity.h"

#include <FL/Fl_PNG_Image.H>
#include <FL/Fl_Window.H>

// The 48x48 icon the desktop entry installs, as its PNG file's bytes (made at build time).
extern const unsigned char ProgramIconPng[];
extern const int ProgramIconPngSize;

void GiveWindowsProgramIdentity() {
  // The toolkit makes the class from this name by capitalising its first letter.
  Fl_Window::default_xclass("modeler");
  const Fl_PNG_Image icon("modeler-48.png", ProgramIconPng, ProgramIconPngSize);
  // The toolkit keeps a copy of the picture.
  if (icon.w() > 0 && icon.h() > 0) Fl_Window::default_icon(&icon);
}
