#include "view/view_picture.h"

#include <GL/gl.h>

void ReadViewPicture(int width, int height, unsigned char* rgb) {
  // The buffers are not swapped: the back buffer still holds exactly the frame just drawn.
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, width);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}
