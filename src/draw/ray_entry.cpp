#include "draw/ray_entry.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "draw/draw_settings.h"
#include "draw/scene_sink.h"

namespace {

// Ends the process when a writer runs with no scene open: the primitives check first, so
// only a programming error gets here.
FILE* SceneOrExit() {
  FILE* scene = DrawSettings::Get()->rayFile;
  if (!scene) {
    std::fprintf(stderr, "No .ray file opened for writing, bailing out.\n");
    std::exit(-1);
  }
  return scene;
}

const char* ClosingLine(Shape shape) {
  switch (shape) {
    case Shape::Box:
      return "})))\n";
    case Shape::Cone:
      return "})\n";
    default:
      return "}))\n";
  }
}

class RayEntrySink : public SceneSink {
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
    std::fputs(ClosingLine(primitive.shape), scene);
  }
};

}  // namespace

SceneSink* RaySceneSink() {
  static RayEntrySink sink;
  return &sink;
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
