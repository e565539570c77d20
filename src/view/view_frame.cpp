#include "view/view_frame.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "draw/scene_sink.h"
#include "view/orbit_camera.h"

namespace {

// Two directional lights (w = 0), given after the view transform so they turn with the
// model as the camera orbits.
const GLfloat Light0Position[4] = {4, 2, -4, 0};
const GLfloat Light0Diffuse[4] = {1, 1, 1, 1};
const GLfloat Light1Position[4] = {-2, 1, 5, 0};
const GLfloat Light1Diffuse[4] = {1, 1, 1, 1};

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

void SetUpViewFrame(int width, int height, bool newContext, const ViewTile* tile,
                    OrbitCamera* camera) {
  if (newContext) {
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_NORMALIZE);
  }

  if (tile) {
    width = tile->fullWidth;
    height = tile->fullHeight;
  }
  glViewport(0, 0, tile ? tile->width : width, tile ? tile->height : height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (tile) MultiplyTileWindow(*tile);
  // A view squeezed to nothing has no aspect ratio; any finite one keeps NaN out of GL.
  const double ratio = width > 0 && height > 0 ? static_cast<double>(width) / height : 1.0;
  gluPerspective(ViewFieldOfViewDegrees, ratio, ViewNearPlane, ViewFarPlane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  camera->ApplyView();

  glLightfv(GL_LIGHT0, GL_POSITION, Light0Position);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, Light0Diffuse);
  glLightfv(GL_LIGHT1, GL_POSITION, Light1Position);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, Light1Diffuse);
  StartSceneDraw();
}

void ViewTransform(OrbitCamera* camera, double out[16]) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  camera->ApplyView();
  glGetDoublev(GL_MODELVIEW_MATRIX, out);
  glPopMatrix();
}
