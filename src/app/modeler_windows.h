// The control window and the model window, and every widget in them.
#pragma once

class Fl_Browser;
class Fl_Widget;
class Fl_Menu_Bar;
class Fl_Pack;
class Fl_Scroll;
class Fl_Window;
class ModelerView;

struct ModelerWindows {
  // Builds both windows and all their widgets, none shown, with a placeholder view that
  // the application later replaces by the model's own.
  ModelerWindows();

  // Shows the control window, then the model window, then the view.
  void Show();
  // Shows the label and slider of every selected list line and hides the others.
  void UpdateSliderVisibility();
  // Scrolls the slider column back to its last screenful when hiding sliders has left it
  // scrolled past everything still shown, which would show an empty column.
  void KeepSlidersInView();

  Fl_Window* controlWindow;
  Fl_Menu_Bar* menuBar;
  Fl_Browser* controlList;
  Fl_Scroll* sliderScroll;
  Fl_Pack* sliderPack;
  Fl_Window* modelWindow;
  ModelerView* view;
};

// The windows object that a command's widget belongs to: the user data of the window
// holding the menu bar or the control list.
ModelerWindows* WindowsOf(Fl_Widget* widget);
