#include "view/modeler_view.h"

#include <FL/Fl.H>
#include <FL/gl.h>
#include <GL/glu.h>

#include "view/orbit_camera.h"

namespace {

// Two directional lights (w = 0), given after the view transform so they turn with the
// model as the camera orbits.
const GLfloat Light0Position[4] = {4, 2, -4, 0};
const GLfloat Light0Diffuse[4] = {1, 1, 1, 1};
const GLfloat Light1Position[4] = {-2, 1, 5, 0};
const GLfloat Light1Diffuse[4] = {1, 1, 1, 1};

// One step of the mouse wheel dollies as far as a right-drag of this many pixels: a short
// drag, two units at the dolly rate.
const int WheelStepPixels = 25;

// Multiplies onto the projection matrix the map that enlarges the tile's part of the
// picture, in normalized device coordinates, to the whole of them.
void MultiplyTileWindow(const ViewTile& tile) {
  GLdouble window[16] = {0};
  window[0] = static_cast<double>(tile.fullWidth) / tile.width;
  window[5] = static_cast<double>(tile.fullHeight) / tile.height;
  window[10] = 1;
  window[12] = static_cast<double>(tile.fullWidth - 2 * tile.x - tile.width) / tile.width;
  window[13] = static_cast<double>(tile.fullHeight - 2 * tile.y - tile.height) / tile.height;
  window[15] = 1;
  glMultMatrixd(window);
}

}  // namespace

ModelerView::ModelerView(int x, int y, int w, int h, const char* label)
    : Fl_Gl_Window(x, y, w, h, label), tiled_(false), tile_() {
  // The GL window ends its own group, so widgets made next join the enclosing window.
  camera = new OrbitCamera();
}

ModelerView::~ModelerView() {
  delete camera;
}

void ModelerView::draw() {
  // Fixed state, needed once per context; valid() is false in a new context and after a
  // resize.
  if (!valid()) {
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_NORMALIZE);
  }

  const int width = tiled_ ? tile_.fullWidth : w();
  const int height = tiled_ ? tile_.fullHeight : h();
  glViewport(0, 0, tiled_ ? tile_.width : width, tiled_ ? tile_.height : height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (tiled_) MultiplyTileWindow(tile_);
  // A view squeezed to nothing has no aspect ratio; any finite one keeps NaN out of GL.
  const double ratio = width > 0 && height > 0 ? static_cast<double>(width) / height : 1.0;
  gluPerspective(30.0, ratio, 1.0, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  camera->ApplyView();

  glLightfv(GL_LIGHT0, GL_POSITION, Light0Position);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, Light0Diffuse);
  glLightfv(GL_LIGHT1, GL_POSITION, Light1Position);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, Light1Diffuse);
}

void ModelerView::SetTile(const ViewTile* tile) {
  tiled_ = tile != nullptr;
  if (tile) tile_ = *tile;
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
