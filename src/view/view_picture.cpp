#include "view/view_picture.h"

#include <GL/gl.h>

#include "view/modeler_view.h"

void DrawViewPicture(ModelerView* view, int width, int height, unsigned char* rgb) {
  view->draw();
  // The buffers are not swapped: the back buffer still holds exactly this frame.
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, width);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}
