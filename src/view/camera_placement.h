// The numbers that place the orbit camera: what a pose, and so a position file, holds of it.
// Plain values, with no OpenGL and no window.
#pragma once

struct CameraVector {
  float x, y, z;
};

// Angles are radians, distances model units, everything single precision.
struct CameraPlacement {
  float elevation;  // of the eye above the target's horizontal plane
  float azimuth;    // of the eye about the vertical axis through the target
  float dolly;      // signed; the eye lies |dolly| from the target
  float spare;      // carried by position files, read by nothing else
  CameraVector target;
};

// Where the camera stands when the program starts: a little above the target at the origin,
// 50 units away on its +z side.
const CameraPlacement StartingPlacement = {0.2f, 3.1415927f, -50, 0, {0, 0, 0}};

// The largest magnitude a number of a pose may have, the camera's and the controls' alike,
// wherever the pose comes from. Far beyond any pose a person makes, it keeps every matrix the
// figure is drawn with finite and every number a file is written with short enough to read
// back.
const float PoseNumberLimit = 1e6f;
