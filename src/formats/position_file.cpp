/*
 * Carries a pose to and from the contents of a position file: one function lays a record already
 * read over a pose, the other prints a pose as text, camera first.
 */
#include "formats/position_file.h"

#include "figure/pose.h"
#include "saving/save_file.h"

void ApplyPositionRecord(const PositionRecord& record, Pose* pose) {
  const float* camera = record.camera;
  // One turn brings a slightly negative elevation into range; the camera's own orbit
  // drag does the same.
  pose->camera = {camera[0] < 0 ? camera[0] + 6.2831855f : camera[0],
                  camera[1],
                  camera[2],
                  camera[3],
                  {camera[4], camera[5], camera[6]}};
  for (const PositionRecord::Pair& pair : record.pairs) {
    // An index past the last control is skipped, since it would write beyond the controls.
    if (pair.index < FigureControlCount) pose->controls[pair.index] = pair.value;
  }
}

bool WritePositionFile(const char* path, const Pose& pose) {
  return SaveFile(path, [&pose](FILE* out) {
    const CameraPlacement& camera = pose.camera;
    std::fprintf(out, "%f %f %f %f %f %f %f\n", camera.elevation, camera.azimuth, camera.dolly,
                 camera.spare, camera.target.x, camera.target.y, camera.target.z);
    // "%f" keeps six decimals, so 0.1234567 is saved as 0.123457.
    for (int i = 0; i < FigureControlCount; i++) std::fprintf(out, "%d %f\n", i, pose.controls[i]);
    return true;
  });
}
