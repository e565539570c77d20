// What the colour calls leave in OpenGL in each draw mode, read back from a real context.
#include "draw/draw_settings.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>

#include "draw/primitives.h"
#include "support/gl_test_window.h"
#include "support/kept_draw_settings.h"
#include "view/modeler_view.h"

namespace {

using Colour = std::array<GLfloat, 4>;

Colour Material(GLenum face, GLenum which) {
  Colour colour = {};
  glGetMaterialfv(face, which, colour.data());
  return colour;
}

Colour CurrentColour() {
  Colour colour = {};
  glGetFloatv(GL_CURRENT_COLOR, colour.data());
  return colour;
}

}  // namespace

TEST(DrawSettings, ColourCallsSetTheMaterialOnlyInNormalMode) {
  KeptDrawSettings settings;
  GlTestWindow window;
  window.view->make_current();

  // A fresh record holds its own colours, but until a colour call OpenGL keeps its
  // default material, primitives or not.
  EmitSphere(1);
  for (const GLenum face : {GL_FRONT, GL_BACK}) {
    EXPECT_EQ(Material(face, GL_AMBIENT), (Colour{0.2f, 0.2f, 0.2f, 1}));
    EXPECT_EQ(Material(face, GL_DIFFUSE), (Colour{0.8f, 0.8f, 0.8f, 1}));
  }

  struct Case {
    int mode;
    bool setsMaterial;
  };
  const Case cases[] = {
      {Normal, true}, {Wireframe, false}, {FlatShaded, false}, {0, false}, {4, false}};
  const Colour earlierMaterial = {0.3f, 0.3f, 0.3f, 0.5f};
  const Colour earlierColour = {0.6f, 0.6f, 0.6f, 0.5f};
  const Colour ambient = {0.125f, 0.25f, 0.375f, 1};
  const Colour diffuse = {0.5f, 0.625f, 0.75f, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, earlierMaterial.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, earlierMaterial.data());
    glColor4fv(earlierColour.data());
    // Choosing a mode and drawing pass no colour on by themselves.
    SelectDrawMode(c.mode);
    EmitBox(1, 1, 1);
    // Every colour call makes alpha 1 again, whatever the record held.
    DrawSettings::Get()->ambient[3] = 0;
    DrawSettings::Get()->diffuse[3] = 0;
    EXPECT_EQ(Material(GL_FRONT, GL_DIFFUSE), earlierMaterial);

    SetAmbient(ambient[0], ambient[1], ambient[2]);
    EXPECT_EQ(CurrentColour(), earlierColour) << "the ambient colour never goes to glColor";
    SetDiffuse(diffuse[0], diffuse[1], diffuse[2]);
    for (const GLenum face : {GL_FRONT, GL_BACK}) {
      EXPECT_EQ(Material(face, GL_AMBIENT), c.setsMaterial ? ambient : earlierMaterial);
      EXPECT_EQ(Material(face, GL_DIFFUSE), c.setsMaterial ? diffuse : earlierMaterial);
    }
    EXPECT_EQ(CurrentColour(), c.setsMaterial ? earlierColour : diffuse);
    EXPECT_EQ(DrawSettings::Get()->ambient[3], 1);
    EXPECT_EQ(DrawSettings::Get()->diffuse[3], 1);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
