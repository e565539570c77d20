/*
 * Holds the menu bar's table and turns menu picks, list selections and the exit command into
 * changes of state. A draw mode or quality pick stores the new setting first and then asks the
 * view for a redraw, so the next draw shows it. Commands that need the windows find them through
 * the widget that fired, while the animation switch goes to the application object instead. The
 * marks on radio and toggle items are kept by the toolkit in the table itself, and the toggle's
 * callback reads its state back from there.
 */
#include "app/modeler_menu.h"

#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include "app/file_commands.h"
#include "app/modeler_application.h"
#include "app/modeler_windows.h"
#include "draw/draw_settings.h"
#include "view/modeler_view.h"

// Flat FLTK layout: a submenu title, its items, and a null entry closing it. In View the
// divider under "Wireframe" also splits the radio items into two groups.
// clang-format off
Fl_Menu_Item modelerMenu[20] = {
    {"File",                0, nullptr,           nullptr, FL_SUBMENU,                      FL_NORMAL_LABEL, 0, 14, 0},
    {"Save Raytracer File", 0, SaveRaytracerFile, nullptr, 0,                               FL_NORMAL_LABEL, 0, 14, 0},
    {"Save Bitmap File",    0, SaveBitmapFile,    nullptr, FL_MENU_DIVIDER,                 FL_NORMAL_LABEL, 0, 14, 0},
    {"Open Position File",  0, LoadPositionFile,  nullptr, 0,                               FL_NORMAL_LABEL, 0, 14, 0},
    {"Save Position File",  0, SavePositionFile,  nullptr, FL_MENU_DIVIDER,                 FL_NORMAL_LABEL, 0, 14, 0},
    {"Exit",                0, OnExit,            nullptr, 0,                               FL_NORMAL_LABEL, 0, 14, 0},
    {nullptr,               0, nullptr,           nullptr, 0,                               0,               0, 0, 0},
    {"View",                0, nullptr,           nullptr, FL_SUBMENU,                      FL_NORMAL_LABEL, 0, 14, 0},
    {"Normal",              0, OnDrawNormal,      nullptr, FL_MENU_RADIO | FL_MENU_VALUE,   FL_NORMAL_LABEL, 0, 14, 0},
    {"Flat Shaded",         0, OnDrawFlatShaded,  nullptr, FL_MENU_RADIO,                   FL_NORMAL_LABEL, 0, 14, 0},
    {"Wireframe",           0, OnDrawWireframe,   nullptr, FL_MENU_RADIO | FL_MENU_DIVIDER, FL_NORMAL_LABEL, 0, 14, 0},
    {"High Quality",        0, OnQualityHigh,     nullptr, FL_MENU_RADIO,                   FL_NORMAL_LABEL, 0, 14, 0},
    {"Medium Quality",      0, OnQualityMedium,   nullptr, FL_MENU_RADIO | FL_MENU_VALUE,   FL_NORMAL_LABEL, 0, 14, 0},
    {"Low Quality",         0, OnQualityLow,      nullptr, FL_MENU_RADIO,                   FL_NORMAL_LABEL, 0, 14, 0},
    {"Poor Quality",        0, OnQualityPoor,     nullptr, FL_MENU_RADIO,                   FL_NORMAL_LABEL, 0, 14, 0},
    {nullptr,               0, nullptr,           nullptr, 0,                               0,               0, 0, 0},
    {"Animate",             0, nullptr,           nullptr, FL_SUBMENU,                      FL_NORMAL_LABEL, 0, 14, 0},
    {"Enable",              0, OnAnimateEnable,   nullptr, FL_MENU_TOGGLE,                  FL_NORMAL_LABEL, 0, 14, 0},
    {nullptr,               0, nullptr,           nullptr, 0,                               0,               0, 0, 0},
    {nullptr,               0, nullptr,           nullptr, 0,                               0,               0, 0, 0},
};
// clang-format on

Fl_Menu_Item* const enableItem = &modelerMenu[17];

namespace {

void PickDrawMode(Fl_Widget* widget, DrawMode mode) {
  SelectDrawMode(mode);
  // A redraw request only marks the view; the drawing happens later, from the event loop, and by
  // then the mode is already stored.
  WindowsOf(widget)->view->redraw();
}

void PickQuality(Fl_Widget* widget, Quality quality) {
  SelectQuality(quality);
  WindowsOf(widget)->view->redraw();
}

}  // namespace

void OnControlList(Fl_Widget* widget, void*) {
  // The whole list is gone through again, not just the line that fired, because one click can
  // select one line and deselect others.
  WindowsOf(widget)->UpdateSliderVisibility();
}

// Ignoring the close button and Escape keeps File > Exit the only way out.
void OnWindowClose(Fl_Widget*, void*) {}

// Ends the program by leaving the event loop with no window to show: the loop then returns, and
// main deletes the application object. Hiding a window does not run its callback, so the ignored
// close requests do not get in the way.
void OnExit(Fl_Widget* widget, void*) {
  ModelerWindows* windows = WindowsOf(widget);
  windows->controlWindow->hide();
  windows->modelWindow->hide();
}

void OnDrawNormal(Fl_Widget* widget, void*) {
  PickDrawMode(widget, Normal);
}
void OnDrawFlatShaded(Fl_Widget* widget, void*) {
  PickDrawMode(widget, FlatShaded);
}
void OnDrawWireframe(Fl_Widget* widget, void*) {
  PickDrawMode(widget, Wireframe);
}
// The toolkit moves the radio mark before it runs the callback, and only within the item's own
// group: picking "High Quality" clears "Medium Quality" but leaves a marked "Wireframe" as it is.
void OnQualityHigh(Fl_Widget* widget, void*) {
  PickQuality(widget, High);
}
void OnQualityMedium(Fl_Widget* widget, void*) {
  PickQuality(widget, Medium);
}
void OnQualityLow(Fl_Widget* widget, void*) {
  PickQuality(widget, Low);
}
void OnQualityPoor(Fl_Widget* widget, void*) {
  PickQuality(widget, Poor);
}

void OnAnimateEnable(Fl_Widget*, void*) {
  // The toggle has already flipped when this runs, so its value is the new state. Only the flag
  // changes here; the application's timer, which keeps re-arming itself, acts on it at its next
  // tick.
  ModelerApplication::Get()->animating = enableItem->value() != 0;
}
