// The OpenGL view that fills the model window: it turns mouse drags into camera moves
// and prepares each frame. A model's view derives from it and draws on top.
#pragma once

#include <FL/Fl_Gl_Window.H>

class OrbitCamera;

// A part of a larger picture, for a picture drawn in pieces: width x height pixels whose
// lower left corner is at (x, y), counted from the lower left corner of a picture of
// fullWidth x fullHeight.
struct ViewTile {
  int fullWidth, fullHeight;
  int x, y, width, height;
};

class ModelerView : public Fl_Gl_Window {
 public:
  ModelerView(int x, int y, int w, int h, const char* label);
  ~ModelerView() override;

  // Sets up the frame: fixed GL state while not valid(), viewport, 30-degree perspective,
  // clear, the camera's view transform and two directional lights. Leaves GL_MODELVIEW
  // current with exactly the view transform on it.
  void draw() override;
  // Left drag orbits, middle drag pans, right drag dollies; the wheel dollies in steps.
  int handle(int event) override;

  // While a tile is set, draw() draws only that part of a picture of the tile's full size,
  // through the same projection, into the lower left corner of the buffer; the view's own
  // size is not used. nullptr goes back to the whole view.
  void SetTile(const ViewTile* tile);

  OrbitCamera* camera;  // owned

 private:
  bool tiled_;
  ViewTile tile_;
};
