#include "chooser/chooser_focus.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

namespace {

// Where the keyboard belongs in the chooser: the widget the user last put it on.
Fl_Widget* wanted = nullptr;
bool dispatching = false;
Fl_Event_Dispatch earlierDispatch = nullptr;

int Pass(int event, Fl_Window* window) {
  return earlierDispatch ? earlierDispatch(event, window) : Fl::handle_(event, window);
}

bool InChooser(Fl_Widget* widget) {
  Fl_Window* chooser = wanted->window();
  return widget && widget != chooser && chooser->contains(widget);
}

void GiveBack() {
  if (wanted && Fl::focus() != wanted) wanted->take_focus();
}

int KeepFocus(int event, Fl_Window* window) {
  if (!wanted || !wanted->visible_r()) return Pass(event, window);
  // A key that would reach no widget of the chooser goes where the user left the keyboard.
  if (event == FL_KEYBOARD && !InChooser(Fl::focus())) GiveBack();
  const int handled = Pass(event, window);
  switch (event) {
    case FL_FOCUS:
      // The window system's doing, not the user's.
      GiveBack();
      break;
    case FL_PUSH:
    case FL_KEYBOARD:
    case FL_SHORTCUT:
      // A click or a key (Tab, say) may move the focus on purpose.
      if (wanted && InChooser(Fl::focus())) {
        Fl::release_widget_pointer(wanted);
        wanted = Fl::focus();
        Fl::watch_widget_pointer(wanted);
      }
      break;
    default:
      break;
  }
  return handled;
}

}  // namespace

void KeepChooserFocusOn(Fl_Widget* widget) {
  if (!dispatching) {
    dispatching = true;
    earlierDispatch = Fl::event_dispatch();
    Fl::event_dispatch(KeepFocus);
  }
  Fl::release_widget_pointer(wanted);
  wanted = widget;
  Fl::watch_widget_pointer(wanted);
  GiveBack();
}

void ForgetChooserFocus() {
  Fl::release_widget_pointer(wanted);
  wanted = nullptr;
}
