/*
 * Keeps at most one scene save open, lending its stream to drawing code through
 * DrawSettings::rayFile from begin until end, which commits the file.
 */
#include "formats/ray_scene.h"

#include <cerrno>
#include <cstdio>

#include "draw/draw_settings.h"
#include "saving/atomic_file.h"

namespace {

// The save of the open scene, whose stream is DrawSettings::rayFile.
AtomicFile* openScene = nullptr;

bool warnEachScene = true;
bool warned = false;

}  // namespace

bool BeginRayScene(const char* path) {
  if (warnEachScene || !warned) std::fprintf(stderr, "Ray file format output is buggy (vrim)\n");
  warned = true;
  if (!path) return false;
  EndRayScene();

  // The earlier scene has ended by now, so a failed open leaves none open.
  AtomicFile* file = new AtomicFile();
  if (!file->Open(path)) {
    // Read before delete destroys it; errno is set afterwards because cleanup may overwrite it.
    const int error = file->error();
    delete file;
    errno = error;
    return false;
  }
  openScene = file;
  FILE* scene = file->Stream();
  DrawSettings::Get()->rayFile = scene;
  std::fprintf(scene, "KRV-raytracer 1.0\n\n");
  std::fprintf(scene, "camera { fov=30; position=(0,0.8,5); direction=(0,-0.8,-5); }\n\n");
  std::fprintf(scene, "directional_light { direction=(-1,-2,-1); color=(0.7,0.7,0.7); }\n\n");
  return true;
}

void WarnOfRayScenesOnce() {
  warnEachScene = false;
}

bool EndRayScene() {
  AtomicFile* file = openScene;
  if (!file) return true;
  openScene = nullptr;
  // Cleared before the commit, so rayFile never outlasts the stream it points to.
  DrawSettings::Get()->rayFile = nullptr;
  const bool written = file->Commit();
  const int error = file->error();
  delete file;
  if (!written) errno = error;
  return written;
}
