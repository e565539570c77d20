// Keeps the keyboard where the user left it in the file chooser while the window system
// moves its focus between the program's windows.
#pragma once

class Fl_Widget;

// The toolkit (FLTK 1.3.8) hands a window's keyboard focus to its first widget whenever the
// window system gives the window its focus back. When the window system's focus changes come
// late, as they do on a busy machine, the chooser that has just opened with its Filename
// field ready for typing passes the focus to its first widget, and the first keys a person
// types are lost there. From this call until ForgetChooserFocus, such changes leave the focus
// on the widget the user last put it on in widget's window, starting with widget itself.
void KeepChooserFocusOn(Fl_Widget* widget);
void ForgetChooserFocus();
