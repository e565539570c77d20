/*
 * Opens a toolkit window around one GL view and runs the event loop until drawing has caught up.
 * WaitFor is the one polling loop: the constructor gives it ViewDrawn, and DrawPending gives it
 * NothingToDraw. When either wait runs out, the failure is recorded without ending the test.
 */
#include "support/gl_test_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "view/modeler_view.h"

namespace {

bool ViewDrawn(void* data) {
  return static_cast<ModelerView*>(data)->valid();
}

bool NothingToDraw(void*) {
  // Flushing first draws what can be drawn now, so damage found below is what the flush could not
  // clear.
  Fl::flush();
  for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window)) {
    if (window->damage()) return false;
  }
  return true;
}

}  // namespace

GlTestWindow::GlTestWindow(int width, int height, ViewFactory factory) {
  window = new Fl_Window(width, height, "GL test");
  view = factory ? factory(0, 0, width, height, nullptr)
                 : new ModelerView(0, 0, width, height, nullptr);
  window->resizable(view);
  window->end();
  window->show();
  view->show();
  // The toolkit marks the view valid after drawing it the first time.
  if (!WaitFor(ViewDrawn, view)) ADD_FAILURE() << "The test window's GL view was never drawn";
}

// Deleting the window deletes the view too, as its child. The last check lets the toolkit handle
// the events left by the closing.
GlTestWindow::~GlTestWindow() {
  window->hide();
  delete window;
  Fl::check();
}

void GlTestWindow::Draw() {
  view->make_current();
  view->draw();
}

bool WaitFor(bool (*ready)(void*), void* data, double timeoutSeconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  // Tested before the deadline, so a condition that already holds succeeds even with a timeout of
  // 0.
  while (!ready(data)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Fl::wait(0.01);
  }
  return true;
}

void DrawPending() {
  if (WaitFor(NothingToDraw, nullptr)) return;
  std::string waiting;
  for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window)) {
    if (!window->damage()) continue;
    waiting += std::string(waiting.empty() ? "" : ", ") + '"' +
               (window->label() ? window->label() : "") + "\" (damage " +
               std::to_string(window->damage()) + ")";
  }
  ADD_FAILURE() << "Windows still waiting to be drawn: " << waiting;
}
