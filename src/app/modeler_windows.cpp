/*
 * Builds the two windows and keeps the slider column in step with the list selection. A changed
 * selection goes from the list callback to UpdateSliderVisibility, which shows or hides each
 * control through the application, and that in turn calls KeepSlidersInView. The application must
 * therefore have filled its slider arrays before a selection is handled.
 */
#include "app/modeler_windows.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Window.H>

#include <algorithm>

#include "app/modeler_application.h"
#include "app/modeler_menu.h"
#include "app/window_identity.h"
#include "view/modeler_view.h"

ModelerWindows::ModelerWindows() {
  GiveWindowsProgramIdentity();
  // Each window and group is the current group until its end(), so every widget made
  // meanwhile becomes its child.
  controlWindow = new Fl_Window(395, 326, "Tolvan Modeler (SP04)");
  controlWindow->callback(OnWindowClose);
  // WindowsOf reads this pointer back, so both windows must carry it.
  controlWindow->user_data(this);
  controlWindow->when(FL_WHEN_NEVER);

  menuBar = new Fl_Menu_Bar(0, 0, 395, 25);
  menuBar->menu(modelerMenu);

  controlList = new Fl_Browser(0, 25, 140, 300, "Controls");
  controlList->type(FL_MULTI_BROWSER);
  controlList->textsize(10);
  controlList->callback(OnControlList);
  controlWindow->resizable(controlList);

  sliderScroll = new Fl_Scroll(145, 25, 250, 300);
  sliderScroll->type(Fl_Scroll::VERTICAL_ALWAYS);
  sliderScroll->when(FL_WHEN_CHANGED);

  // Takes 225 of the scroll's 250 pixels, leaving 25 at the right for the scrollbar that is always
  // shown.
  sliderPack = new Fl_Pack(145, 25, 225, 300);

  sliderPack->end();
  sliderScroll->end();
  controlWindow->end();

  modelWindow = new Fl_Window(800, 600, "Model");
  modelWindow->callback(OnWindowClose);
  modelWindow->user_data(this);
  modelWindow->when(FL_WHEN_NEVER);

  view = new ModelerView(0, 0, 800, 600, "ModelerView");
  modelWindow->resizable(view);

  modelWindow->end();
}

void ModelerWindows::Show() {
  controlWindow->show();
  modelWindow->show();
  view->show();
}

void ModelerWindows::UpdateSliderVisibility() {
  ModelerApplication* app = ModelerApplication::Get();
  for (int i = 0; i < app->controlCount; i++) {
    // List lines count from 1 and controls from 0.
    if (controlList->selected(i + 1)) {
      app->ShowSlider(i);
    } else {
      app->HideSlider(i);
    }
  }
}

void ModelerWindows::KeepSlidersInView() {
  // The pack stacks its shown children only when it draws, so add up their heights here.
  int content = 0;
  int shown = 0;
  for (int i = 0; i < sliderPack->children(); i++) {
    const Fl_Widget* child = sliderPack->child(i);
    if (!child->visible()) continue;
    content += child->h();
    shown++;
  }
  // Gaps lie only between children, so there is one fewer than the children shown.
  if (shown > 1) content += sliderPack->spacing() * (shown - 1);
  const int inside = sliderScroll->h() - Fl::box_dh(sliderScroll->box());
  // With no spacing or frame, 14 shown controls are 28 children of 20 pixels: 560 in all, 300
  // visible, so the last position is 260. With one control left, 40 - 300 is negative and the
  // limit becomes 0.
  const int last = std::max(0, content - inside);
  if (sliderScroll->yposition() > last) sliderScroll->scroll_to(sliderScroll->xposition(), last);
}

// Looks just one level up, so the widget must be a direct child of a window. A slider would not
// do, since its parent is the pack.
ModelerWindows* WindowsOf(Fl_Widget* widget) {
  return static_cast<ModelerWindows*>(widget->parent()->user_data());
}
