// The start of every frame of the view, the model window's and modeler-render's alike:
// fixed OpenGL state in a new context, the viewport, the projection, the clear, the camera's
// view transform and two directional lights. No window: it draws in whatever OpenGL context
// is current.
#pragma once

class OrbitCamera;

// A part of a larger picture, for a picture drawn in pieces: width x height pixels whose
// lower left corner is at (x, y), counted from the lower left corner of a picture of
// fullWidth x fullHeight.
struct ViewTile {
  int fullWidth, fullHeight;
  int x, y, width, height;
};

// Sets up a frame of a view width x height pixels, seen through camera: the fixed state when
// newContext (the first frame in a context, or the first after a resize), viewport, 30-degree
// perspective, clear, the camera's view transform and the lights; then hands the view to
// the scene sink, if one is set. Leaves GL_MODELVIEW current with exactly the view transform
// on it, for the model to draw from. With a tile, only that part of a picture of the tile's
// full size is drawn, through the same projection, into the lower left corner of the buffer;
// width and height are then not used.
void SetUpViewFrame(int width, int height, bool newContext, const ViewTile* tile,
                    OrbitCamera* camera);

// The view transform that camera multiplies onto the identity, read back from the current
// context, column by column.
void ViewTransform(OrbitCamera* camera, double out[16]);
