// A real window on the X display holding one GL view, shown and drawn once by the
// toolkit, so its context is live. Tests then make it current and call draw() themselves.
#pragma once

#include "app/view_factory.h"

class Fl_Window;
class ModelerView;

class GlTestWindow {
 public:
  // With no factory the view is a plain ModelerView. Fails the current test when the view
  // is not drawn within 5 s.
  explicit GlTestWindow(int width = 200, int height = 150, ViewFactory factory = nullptr);
  ~GlTestWindow();

  // Makes the view's context current and runs its draw, as the File commands do.
  void Draw();

  Fl_Window* window;
  ModelerView* view;
};

// Runs the toolkit's event loop until ready() holds or the timeout passes; returns ready().
// A caller must act on a false result: going on as if ready hides the real failure.
[[nodiscard]] bool WaitFor(bool (*ready)(void*), void* data, double timeoutSeconds = 60.0);
// Runs the toolkit until every shown window has been drawn, so that damage seen afterwards
// comes only from new redraw requests. One Fl::flush() is not enough on a busy display,
// where a window may be mapped and exposed only on a later pass. Fails the current test,
// naming the windows still waiting, when that takes more than a minute.
void DrawPending();
