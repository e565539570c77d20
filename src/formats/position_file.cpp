#include "formats/position_file.h"

#include <cerrno>

#include "app/modeler_application.h"
#include "formats/atomic_file.h"
#include "view/orbit_camera.h"

void ApplyPositionRecord(const PositionRecord& record, OrbitCamera* camera) {
  // One turn brings a slightly negative elevation into range; the camera's own orbit
  // drag does the same.
  camera->elevation = record.camera[0] < 0 ? record.camera[0] + 6.2831855f : record.camera[0];
  camera->azimuth = record.camera[1];
  camera->dolly = record.camera[2];
  camera->spare = record.camera[3];
  camera->target = {record.camera[4], record.camera[5], record.camera[6]};
  camera->dirty = true;

  ModelerApplication* app = ModelerApplication::Get();
  for (const PositionRecord::Pair& pair : record.pairs) app->SetValue(pair.index, pair.value);
}

bool WritePositionFile(const char* path, const OrbitCamera& camera) {
  AtomicFile file;
  if (!file.Open(path)) {
    errno = file.error();
    return false;
  }
  FILE* out = file.Stream();
  std::fprintf(out, "%f %f %f %f %f %f %f\n", camera.elevation, camera.azimuth, camera.dolly,
               camera.spare, camera.target.x, camera.target.y, camera.target.z);
  ModelerApplication* app = ModelerApplication::Get();
  for (unsigned int i = 0; i < app->ControlCount(); i++) {
    std::fprintf(out, "%d %f\n", static_cast<int>(i), app->ControlValue(static_cast<int>(i)));
  }
  if (!file.Commit()) {
    errno = file.error();
    return false;
  }
  return true;
}
