// The menu bar's table and the commands of the View and Animate menus, File > Exit,
// the control list and the windows' close requests.
#pragma once

#include <FL/Fl_Menu_Item.H>

class Fl_Widget;

// Used in place by the menu bar, so the radio and toggle states live here.
extern Fl_Menu_Item modelerMenu[20];
// Animate > Enable.
extern Fl_Menu_Item* const enableItem;

// Every callback reaches the ModelerWindows object through the user data of the window
// that holds the widget that fired.
void OnControlList(Fl_Widget* widget, void* data);
void OnWindowClose(Fl_Widget* widget, void* data);
void OnExit(Fl_Widget* widget, void* data);
void OnDrawNormal(Fl_Widget* widget, void* data);
void OnDrawFlatShaded(Fl_Widget* widget, void* data);
void OnDrawWireframe(Fl_Widget* widget, void* data);
void OnQualityHigh(Fl_Widget* widget, void* data);
void OnQualityMedium(Fl_Widget* widget, void* data);
void OnQualityLow(Fl_Widget* widget, void* data);
void OnQualityPoor(Fl_Widget* widget, void* data);
void OnAnimateEnable(Fl_Widget* widget, void* data);
