// A camera that orbits, pans and dollies around a target point under mouse drags.
// Angles are radians, distances model units, everything single precision. Drags keep
// every number within what a position file may hold.
#pragma once

#include "view/camera_placement.h"

enum DragMode : int {
  Idle = 0,
  Pan = 1,    // middle button: moves the target within the view plane
  Orbit = 2,  // left button: turns the eye around the target
  Dolly = 3,  // right button: moves the eye toward or away from the target
};

// A mouse position in the toolkit's event coordinates, as floats.
struct MousePoint {
  float x, y;
};

class OrbitCamera {
 public:
  // At StartingPlacement; eye and up derived.
  OrbitCamera();

  // The numbers that place the camera, and placing it by them as they are; eye and up
  // follow at the next frame.
  CameraPlacement Placement() const;
  void Place(const CameraPlacement& placement);

  // Derives eye and up from the angles, dolly and target, and clears dirty.
  void UpdateFrame();
  void BeginDrag(DragMode mode, int x, int y);
  // Applies the mouse motion since the last BeginDrag or Drag in the current drag mode.
  void Drag(int x, int y);
  void EndDrag(int x, int y);
  // Moves the eye as a dolly drag of dy pixels does, whatever drag is in progress: toward
  // the target for dy < 0 while dolly is negative.
  void DollyBy(float dy);
  // Multiplies the look-at transform onto the current OpenGL matrix.
  void ApplyView();

  float elevation;
  float azimuth;
  float dolly;  // signed; the eye lies |dolly| from the target
  float spare;  // carried by position files, read by nothing else
  CameraVector target;
  CameraVector eye;      // derived by UpdateFrame
  CameraVector up;       // derived by UpdateFrame: (0, 1, 0) or (0, -1, 0)
  bool dirty;            // angles, dolly or target changed since eye and up were derived
  MousePoint lastMouse;  // position at the last BeginDrag or Drag
  DragMode dragMode;

 private:
  // The last frame that was well defined. A frame with the eye on the target, or looking
  // along up, has no rotation of its own and ApplyView reuses this one.
  float lastRotation[16];
  CameraVector lastEye;
};
