// A real window on the X display holding one GL view, shown and drawn once by the
// toolkit, so its context is live. Tests then make it current and call draw() themselves.
#pragma once

#include "app/view_factory.h"

class Fl_Window;
class ModelerView;

class GlTestWindow {
 public:
  // With no factory the view is a plain ModelerView.
  explicit GlTestWindow(int width = 200, int height = 150, ViewFactory factory = nullptr);
  ~GlTestWindow();

  // Makes the view's context current and runs its draw, as the File commands do.
  void Draw();

  Fl_Window* window;
  ModelerView* view;
};

// Runs the toolkit's event loop until ready() holds or the timeout passes; returns ready().
bool WaitFor(bool (*ready)(void*), void* data, double timeoutSeconds = 5.0);
// Runs the toolkit until every shown window has been drawn (or 5 s pass), so that damage
// seen afterwards comes only from new redraw requests. One Fl::flush() is not enough on a
// busy display, where a window may be mapped and exposed only on a later pass.
void DrawPending();
// Handles pending events for about the given time.
void PumpEvents(double seconds);
