#include "formats/ray_scene.h"

#include <GL/gl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "draw/draw_settings.h"
#include "draw/scene_sink.h"
#include "formats/atomic_file.h"

namespace {

// Ends the process when a writer runs with no scene open: the primitives check first, so
// only a programming error gets here.
FILE* SceneOrExit() {
  AtomicFile* file = DrawSettings::Get()->rayFile;
  if (!file) {
    std::fprintf(stderr, "No .ray file opened for writing, bailing out.\n");
    std::exit(-1);
  }
  return file->Stream();
}

// Writes each primitive as one scene entry: its transform, its shape's opening line, its
// material and the line that closes what the opening line opened.
class RaySceneSink : public SceneSink {
 public:
  void Take(const ScenePrimitive& primitive) override {
    FILE* scene = SceneOrExit();
    const double* size = primitive.size;
    WriteTransform();
    switch (primitive.shape) {
      case Shape::Sphere:
        std::fprintf(scene, "scale(%f,%f,%f,sphere {\n", size[0], size[0], size[0]);
        break;
      case Shape::Box:
        std::fprintf(scene, "scale(%f,%f,%f,translate(0.5,0.5,0.5,box {\n", size[0], size[1],
                     size[2]);
        break;
      case Shape::Cone:
        std::fprintf(scene, "cone { height=%f; bottom_radius=%f; top_radius=%f;\n", size[0],
                     size[1], size[2]);
        break;
      case Shape::Pyramid:
        // The format scales the pyramid evenly by its base radius; the height is not written.
        std::fprintf(scene, "scale(%f,%f,%f,undecPyramid {\n", size[1], size[1], size[1]);
        break;
    }
    WriteMaterial();
    std::fprintf(scene, "%s", ClosingLine(primitive.shape));
  }

 private:
  static const char* ClosingLine(Shape shape) {
    switch (shape) {
      case Shape::Box:
        return "})))\n";
      case Shape::Cone:
        return "})\n";
      default:
        return "}))\n";
    }
  }
};

RaySceneSink raySceneSink;

bool warnEachScene = true;
bool warned = false;

}  // namespace

bool BeginRayScene(const char* path) {
  if (warnEachScene || !warned) std::fprintf(stderr, "Ray file format output is buggy (vrim)\n");
  warned = true;
  if (!path) return false;
  EndRayScene();

  AtomicFile* file = new AtomicFile();
  if (!file->Open(path)) {
    const int error = file->error();
    delete file;
    errno = error;
    return false;
  }
  DrawSettings::Get()->rayFile = file;
  DrawSettings::Get()->sceneSink = &raySceneSink;
  FILE* scene = file->Stream();
  std::fprintf(scene, "KRV-raytracer 1.0\n\n");
  std::fprintf(scene, "camera { fov=30; position=(0,0.8,5); direction=(0,-0.8,-5); }\n\n");
  std::fprintf(scene, "directional_light { direction=(-1,-2,-1); color=(0.7,0.7,0.7); }\n\n");
  return true;
}

void WarnOfRayScenesOnce() {
  warnEachScene = false;
}

bool EndRayScene() {
  AtomicFile* file = DrawSettings::Get()->rayFile;
  if (!file) return true;
  DrawSettings::Get()->rayFile = nullptr;
  DrawSettings::Get()->sceneSink = nullptr;
  const bool written = file->Commit();
  const int error = file->error();
  delete file;
  if (!written) errno = error;
  return written;
}

void WriteTransform() {
  FILE* scene = SceneOrExit();
  GLdouble m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  // OpenGL keeps the matrix column by column; the file wants it row by row.
  std::fprintf(scene,
               "transform(\n"
               "    (%f,%f,%f,%f),\n"
               "    (%f,%f,%f,%f),\n"
               "     (%f,%f,%f,%f),\n"
               "    (%f,%f,%f,%f),\n",
               m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2], m[6], m[10], m[14], m[3],
               m[7], m[11], m[15]);
}

void WriteMaterial() {
  FILE* scene = SceneOrExit();
  const float* diffuse = DrawSettings::Get()->diffuse;
  // The scene format has no separate ambient colour of ours: it repeats the diffuse one.
  std::fprintf(scene,
               "material={\n"
               "    diffuse=(%f,%f,%f);\n"
               "    ambient=(%f,%f,%f);\n"
               "}\n",
               diffuse[0], diffuse[1], diffuse[2], diffuse[0], diffuse[1], diffuse[2]);
}
