// The figure as a front end without a window draws it: a pose, the Animation value the
// cycle saw last, and a view of a given size through a camera placed by the pose. Each
// draw is the model window's draw, on values instead of widgets.
#pragma once

#include "draw/scene_capture.h"
#include "figure/figure_drawing.h"
#include "figure/pose.h"
#include "view/orbit_camera.h"

struct ViewTile;

class FigureScene {
 public:
  // At the starting pose, as the modeler starts, in a view width x height pixels.
  FigureScene(int width, int height);

  // Draws one frame in the current OpenGL context, as the model window's view draws it:
  // sets up the frame (its fixed state too, as for a view never shown), runs the animation
  // cycle when Animation has changed since the last draw that ran it, and draws the slab and
  // the figure. With a tile, only that part of the picture (view/view_frame.h).
  void Draw(const ViewTile* tile = nullptr);
  // The same draw, its primitives kept in the model's space for the mesh exporters, and
  // where the camera stands.
  CapturedScene Capture();

  int width() const { return width_; }
  int height() const { return height_; }

  // What the next draw shows; the cycle may still change its nine joints.
  Pose pose;
  // The Animation value seen at the last draw that ran the cycle.
  double lastAnimation;

 private:
  // Runs the cycle if Animation has changed, then draws from the current modelview matrix.
  void DrawModel();

  int width_;
  int height_;
  FigureProportions proportions_;
  // Kept from draw to draw, as the view's camera is: a frame it cannot build (the eye on the
  // target) reuses the last one it could.
  OrbitCamera camera_;
};
