#include "view/orbit_camera.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Single-precision constants; the drag rates are per pixel.
const float TwoPi = 6.2831855f;
const double TwoPiDouble = 6.2831854820251465;  // the float 2*pi, widened
const float HalfPi = 1.5707964f;
const float ThreeHalvesPi = 4.712389f;
const float PanRate = 0.03f;
const float OrbitRate = 0.011111111f;
const float DollyRate = 0.08f;

CameraVector Sub(CameraVector a, CameraVector b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
CameraVector Add(CameraVector a, CameraVector b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
CameraVector Scale(CameraVector a, float k) {
  return {a.x * k, a.y * k, a.z * k};
}
CameraVector Cross(CameraVector a, CameraVector b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(CameraVector a) {
  return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// Divides a by its length. False, leaving a alone, when it has no direction (zero,
// infinite or NaN length): the caller must not divide by that.
bool Normalize(CameraVector* a) {
  const float length = Length(*a);
  if (!(length > 0) || !std::isfinite(length)) return false;
  *a = {a->x / length, a->y / length, a->z / length};
  return true;
}

// No drag takes a distance past what a position file may hold, so a camera the user moved
// can always be saved and read back. A million units is far beyond the far clipping plane.
float WithinPoseLimit(float distance) {
  return std::max(-PoseNumberLimit, std::min(PoseNumberLimit, distance));
}

// An angle that has gone round more than a hundred times is taken back by whole turns: the
// view is the same, a float still holds a pixel's turn exactly, and no amount of orbiting
// takes it past what a position file may hold.
float WithinTurns(float angle) {
  return std::fabs(angle) > 100 * TwoPi ? std::fmod(angle, TwoPi) : angle;
}

bool IsFinite(CameraVector a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

}  // namespace

OrbitCamera::OrbitCamera()
    : elevation(StartingPlacement.elevation),
      azimuth(StartingPlacement.azimuth),
      dolly(StartingPlacement.dolly),
      spare(StartingPlacement.spare),
      target(StartingPlacement.target),
      eye{0, 0, 0},
      up{0, 1, 0},
      dirty(false),
      lastMouse{0, 0},
      dragMode(Idle) {
  UpdateFrame();
  // A well-defined frame to fall back on until a first good one is built.
  std::memset(lastRotation, 0, sizeof lastRotation);
  lastRotation[0] = lastRotation[5] = lastRotation[10] = lastRotation[15] = 1;
  lastEye = eye;
}

CameraPlacement OrbitCamera::Placement() const {
  return {elevation, azimuth, dolly, spare, target};
}

void OrbitCamera::Place(const CameraPlacement& placement) {
  elevation = placement.elevation;
  azimuth = placement.azimuth;
  dolly = placement.dolly;
  spare = placement.spare;
  target = placement.target;
  dirty = true;
}

void OrbitCamera::UpdateFrame() {
  const float c = std::cos(elevation);
  eye.x = target.x + dolly * c * std::sin(azimuth);
  eye.y = target.y - dolly * std::sin(elevation);
  eye.z = target.z + dolly * c * std::cos(azimuth);

  // Past straight overhead the eye looks at the target upside down, so up flips.
  const double t = std::fmod(static_cast<double>(elevation), TwoPiDouble);
  if (t > HalfPi && t < ThreeHalvesPi) {
    up = {0, -1, 0};
  } else {
    up = {0, 1, 0};
  }
  dirty = false;
}

void OrbitCamera::BeginDrag(DragMode mode, int x, int y) {
  dragMode = mode;
  lastMouse = {static_cast<float>(x), static_cast<float>(y)};
}

void OrbitCamera::Drag(int x, int y) {
  const float dx = static_cast<float>(x) - lastMouse.x;
  const float dy = static_cast<float>(y) - lastMouse.y;
  lastMouse = {static_cast<float>(x), static_cast<float>(y)};

  switch (dragMode) {
    case Pan: {
      // Pan along the axes of the current orbit position, so derive the frame first.
      UpdateFrame();
      const CameraVector v = Sub(eye, target);
      CameraVector right = Cross(up, v);
      CameraVector trueUp = Cross(v, right);
      // With the eye on the target, or looking along up, there is no view plane to pan in.
      if (!Normalize(&right) || !Normalize(&trueUp)) break;
      target = Add(Add(target, Scale(right, -PanRate * dx)), Scale(trueUp, PanRate * dy));
      target = {WithinPoseLimit(target.x), WithinPoseLimit(target.y), WithinPoseLimit(target.z)};
      dirty = true;
      break;
    }
    case Orbit:
      azimuth = WithinTurns(azimuth - OrbitRate * dx);
      elevation = WithinTurns(elevation + OrbitRate * dy);
      if (elevation < 0) elevation += TwoPi;
      dirty = true;
      break;
    case Dolly:
      DollyBy(dy);
      break;
    case Idle:
    default:
      break;
  }
}

void OrbitCamera::EndDrag(int, int) {
  dragMode = Idle;
}

void OrbitCamera::DollyBy(float dy) {
  dolly = WithinPoseLimit(dolly - DollyRate * dy);
  dirty = true;
}

void OrbitCamera::ApplyView() {
  if (dirty) UpdateFrame();

  // The look-at rotation that gluLookAt builds, from eye, target and up.
  CameraVector f = Sub(target, eye);
  const bool haveDirection = Normalize(&f);
  if (Length(up) != 1.0f) Normalize(&up);
  CameraVector s = Cross(f, up);
  if (haveDirection && Normalize(&s)) {
    const CameraVector u = Cross(s, f);
    const float rotation[16] = {s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0,
                                s.z, u.z, -f.z, 0, 0,   0,   0,    1};
    std::memcpy(lastRotation, rotation, sizeof rotation);
  }
  if (IsFinite(eye)) lastEye = eye;
  // An eye on the target or a view along up has no rotation of its own, and a non-finite
  // eye no place: keep what the last good frame had rather than feed NaN to OpenGL.
  glMultMatrixf(lastRotation);
  glTranslatef(-lastEye.x, -lastEye.y, -lastEye.z);
}
