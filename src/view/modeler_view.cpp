#include "view/modeler_view.h"

#include <FL/Fl.H>
#include "view/orbit_camera.h"
#include "view/view_frame.h"

namespace {

// One step of the mouse wheel dollies as far as a right-drag of this many pixels: a short
// drag, two units at the dolly rate.
const int WheelStepPixels = 25;

}  // namespace

ModelerView::ModelerView(int x, int y, int w, int h, const char* label)
    : Fl_Gl_Window(x, y, w, h, label) {
  // The GL window ends its own group, so widgets made next join the enclosing window.
  camera = new OrbitCamera();
}

ModelerView::~ModelerView() {
  delete camera;
}

void ModelerView::draw() {
  // valid() is false in a new context and after a resize.
  SetUpViewFrame(w(), h(), !valid(), nullptr, camera);
}

int ModelerView::handle(int event) {
  const int x = Fl::event_x();
  const int y = Fl::event_y();
  const int button = Fl::event_button();

  switch (event) {
    case FL_PUSH:
      // A push during a drag restarts it in the new button's mode.
      if (button == FL_LEFT_MOUSE) {
        camera->BeginDrag(Orbit, x, y);
      } else if (button == FL_MIDDLE_MOUSE) {
        camera->BeginDrag(Pan, x, y);
      } else if (button == FL_RIGHT_MOUSE) {
        camera->BeginDrag(Dolly, x, y);
      }
      redraw();
      return 1;
    case FL_RELEASE:
      if (button == FL_LEFT_MOUSE || button == FL_MIDDLE_MOUSE || button == FL_RIGHT_MOUSE) {
        camera->EndDrag(x, y);
      }
      redraw();
      return 1;
    case FL_DRAG:
      camera->Drag(x, y);
      redraw();
      return 1;
    case FL_MOUSEWHEEL:
      // Wheel up (dy < 0) brings the eye closer, as dragging up does.
      if (Fl::event_dy() == 0) return 0;
      camera->DollyBy(static_cast<float>(WheelStepPixels * Fl::event_dy()));
      redraw();
      return 1;
    default:
      // Keys and everything else go on to the window, so Escape reaches its callback.
      return 0;
  }
}
