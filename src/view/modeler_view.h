// The OpenGL view that fills the model window: it turns mouse drags into camera moves
// and prepares each frame. A model's view derives from it and draws on top.
#pragma once

#include <FL/Fl_Gl_Window.H>

class OrbitCamera;

class ModelerView : public Fl_Gl_Window {
 public:
  ModelerView(int x, int y, int w, int h, const char* label);
  ~ModelerView() override;

  // Sets up the frame at the view's size (view/view_frame.h), the fixed GL state while not
  // valid(). Leaves GL_MODELVIEW current with exactly the view transform on it.
  void draw() override;
  // Left drag orbits, middle drag pans, right drag dollies; the wheel dollies in steps.
  int handle(int event) override;

  OrbitCamera* camera;  // owned
};
