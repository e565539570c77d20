/*
 * Keeps the drawing state in one shared record. The colour calls store their value and, depending
 * on the draw mode, pass it to OpenGL at once; the mode and quality setters only store, so their
 * values count when ApplyDrawMode or QuadricDivisions next reads them.
 */
#include "draw/draw_settings.h"

#include <GL/gl.h>

DrawSettings* DrawSettings::Get() {
  // Filled by position, so the values must stay in the order of the struct's fields.
  static DrawSettings settings = {nullptr, nullptr,      Normal,
                                  Medium,  {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}};
  return &settings;
}

void SetAmbient(float red, float green, float blue) {
  DrawSettings* settings = DrawSettings::Get();
  settings->ambient[0] = red;
  settings->ambient[1] = green;
  settings->ambient[2] = blue;
  settings->ambient[3] = 1;
  if (settings->drawMode == Normal) {
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, settings->ambient);
  }
}

void SetDiffuse(float red, float green, float blue) {
  DrawSettings* settings = DrawSettings::Get();
  settings->diffuse[0] = red;
  settings->diffuse[1] = green;
  settings->diffuse[2] = blue;
  settings->diffuse[3] = 1;
  // Tests the mode stored at this moment; a later SelectDrawMode does not send the colour again.
  if (settings->drawMode == Normal) {
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, settings->diffuse);
  } else {
    glColor3f(red, green, blue);
  }
}

void SelectDrawMode(int mode) {
  DrawSettings::Get()->drawMode = static_cast<DrawMode>(mode);
}

void SelectQuality(int quality) {
  DrawSettings::Get()->quality = static_cast<Quality>(quality);
}

void ApplyDrawMode() {
  switch (DrawSettings::Get()->drawMode) {
    case Normal:
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      glShadeModel(GL_SMOOTH);
      break;
    case Wireframe:
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      glShadeModel(GL_FLAT);
      break;
    case FlatShaded:
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      glShadeModel(GL_FLAT);
      break;
    // An unlisted mode, say 7, leaves OpenGL's polygon mode and shade model as they were.
    default:
      break;
  }
}

// Cost grows with the square: a mesh grid of (n + 1)^2 corners has 441 at 20 divisions, 1089 at
// 32.
int QuadricDivisions() {
  switch (DrawSettings::Get()->quality) {
    case High:
      return 32;
    case Medium:
      return 20;
    case Low:
      return 12;
    case Poor:
      return 8;
    default:
      // No menu item picks another value; draw as at Medium.
      return 20;
  }
}
