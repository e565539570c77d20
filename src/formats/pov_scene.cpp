#include "formats/pov_scene.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "saving/paths.h"
#include "saving/save_file.h"

namespace {

// Lengths below this are no length: POV-Ray refuses a cone whose ends meet, and nothing
// this small shows in a picture of model units.
const double MinLength = 1e-6;

// Parallel lights stand this far off along their direction. POV-Ray lights only what lies
// beyond the plane through a parallel light's location, and everything the view shows lies
// within its far plane, 100 from the eye.
const double LightDistance = 1e5;

const double Pi = 3.14159265358979323846;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// One cone between heights z0 and z1, without caps, unless it has no length or no surface.
void AddConePiece(std::vector<std::string>* shapes, double z0, double r0, double z1, double r1) {
  if (std::fabs(z1 - z0) < MinLength || r0 + r1 <= 0) return;
  shapes->push_back(Format("cone { <0, 0, %.9g>, %.9g, <0, 0, %.9g>, %.9g open }", z0, r0, z1, r1));
}

// The shapes of a cone as the view draws it: the wall from radius r1 at z = 0 to r2 at
// z = h, and a cap at each end whose radius is positive.
std::vector<std::string> ConeShapes(double h, double r1, double r2) {
  std::vector<std::string> shapes;
  const double a1 = std::fabs(r1);
  const double a2 = std::fabs(r2);
  if (std::fabs(h) < MinLength) {
    // A wall of no height is the flat ring between its radii, or a whole disc where the
    // radius passes through zero on the way.
    const double outer = std::fmax(a1, a2);
    const double inner = r1 * r2 > 0 ? std::fmin(a1, a2) : 0;
    if (outer - inner >= MinLength) {
      shapes.push_back(Format("disc { <0, 0, 0>, <0, 0, 1>, %.9g, %.9g }", outer, inner));
    }
  } else if (r1 * r2 >= 0) {
    // A negative radius draws the same surface, turned half round.
    AddConePiece(&shapes, 0, a1, h, a2);
  } else {
    // The radius passes through zero: two cones meeting at their points.
    const double z = h * r1 / (r1 - r2);
    AddConePiece(&shapes, 0, a1, z, 0);
    AddConePiece(&shapes, z, 0, h, a2);
  }
  if (r1 > 0) shapes.push_back(Format("disc { <0, 0, 0>, <0, 0, -1>, %.9g }", r1));
  if (r2 > 0) shapes.push_back(Format("disc { <0, 0, %.9g>, <0, 0, 1>, %.9g }", h, r2));
  return shapes;
}

// The twelve triangles of the view's pyramid, open at the base, with the very corners the
// view computes for them.
std::vector<std::string> PyramidShapes(double h, double r) {
  if (h == 0 || r == 0) return {};
  const float step = 3.14159265358979323846f / 12;  // pi/12 in single precision, as drawn
  std::string mesh = "mesh {\n";
  for (int i = 0; i < 24; i += 2) {
    const double theta0 = i * step;
    const double theta1 = (i + 2) * step;
    mesh += Format("    triangle { <0, %.9g, 0>, <%.9g, 0, %.9g>, <%.9g, 0, %.9g> }\n", h,
                   r * std::cos(theta0), r * std::sin(theta0), r * std::cos(theta1),
                   r * std::sin(theta1));
  }
  return {mesh + "  }"};
}

// The ray tracer's shapes that make up a primitive, in its own frame; none when it has no
// surface to show.
std::vector<std::string> Shapes(const ScenePrimitive& primitive) {
  const double* size = primitive.size;
  switch (primitive.shape) {
    case Shape::Sphere:
      // A negative radius draws the same sphere, inside out.
      if (size[0] == 0) return {};
      return {Format("sphere { <0, 0, 0>, %.9g }", std::fabs(size[0]))};
    case Shape::Box:
      return {Format("box { <0, 0, 0>, <%.9g, %.9g, %.9g> }", size[0], size[1], size[2])};
    case Shape::Cone:
      return ConeShapes(size[0], size[1], size[2]);
    case Shape::Pyramid:
      return PyramidShapes(size[0], size[1]);
  }
  return {};
}

const char* ShapeName(Shape shape) {
  switch (shape) {
    case Shape::Sphere:
      return "sphere";
    case Shape::Box:
      return "box";
    case Shape::Cone:
      return "cone";
    case Shape::Pyramid:
      return "pyramid";
  }
  return "";
}

}  // namespace

std::string PovPictureName(const std::string& scene, int attempt) {
  std::string stem = WithoutExtension(scene);
  // An extension that holds a frame's number is part of each frame's name.
  if (scene.find('%', stem.size()) != std::string::npos) stem = scene;
  return stem + "-povray" + (attempt > 1 ? "-" + std::to_string(attempt) : "") + ".png";
}

void PovScene::TakeView(const SceneView& view) {
  for (int i = 0; i < 4; i++) viewport_[i] = view.viewport[i];
  lights_.clear();
  for (const SceneLight& light : view.lights) {
    if (!light.enabled) continue;
    Light entry;
    for (int i = 0; i < 4; i++) entry.position[i] = light.position[i];
    for (int i = 0; i < 3; i++) entry.colour[i] = light.diffuse[i];
    lights_.push_back(entry);
  }
  for (int i = 0; i < 3; i++) sceneAmbient_[i] = view.ambient[i];
}

void PovScene::Take(const ScenePrimitive& primitive) {
  primitives_.push_back(primitive);
}

void PovScene::WriteLight(FILE* out, const Light& light) const {
  // Eye coordinates with z turned round are the ray tracer's left-handed frame.
  const float* p = light.position;
  const float* c = light.colour;
  if (p[3] == 0) {
    const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (!(length > 0)) return;
    const double k = LightDistance / length;
    std::fprintf(out,
                 "light_source { <%.9g, %.9g, %.9g> color rgb <%.9g, %.9g, %.9g>\n"
                 "  parallel point_at <0, 0, 0> }\n",
                 k * p[0], k * p[1], -k * p[2], c[0], c[1], c[2]);
  } else {
    std::fprintf(out, "light_source { <%.9g, %.9g, %.9g> color rgb <%.9g, %.9g, %.9g> }\n",
                 p[0] / p[3], p[1] / p[3], -p[2] / p[3], c[0], c[1], c[2]);
  }
}

void PovScene::WritePrimitive(FILE* out, const ScenePrimitive& primitive) const {
  const std::vector<std::string> shapes = Shapes(primitive);
  if (shapes.empty()) return;  // nothing the view would show either
  const double* size = primitive.size;
  const float* d = primitive.diffuse;
  const float* a = primitive.ambient;
  const double* m = primitive.modelview;
  // The ray tracer wants a union of two shapes at least.
  std::fprintf(out, "// %s %.9g %.9g %.9g\n%s {\n", ShapeName(primitive.shape), size[0], size[1],
               size[2], shapes.size() > 1 ? "union" : "object");
  for (const std::string& shape : shapes) std::fprintf(out, "  %s\n", shape.c_str());
  // Lit as OpenGL lights it: the part's diffuse colour under each light, and the scene's
  // ambient light times the part's ambient colour.
  std::fprintf(out,
               "  texture { pigment { rgb <%.9g, %.9g, %.9g> }\n"
               "    finish { ambient rgb <%.9g, %.9g, %.9g> diffuse 1 } }\n",
               d[0], d[1], d[2], sceneAmbient_[0] * a[0], sceneAmbient_[1] * a[1],
               sceneAmbient_[2] * a[2]);
  // The modelview matrix, then z turned round. OpenGL keeps the matrix column by column;
  // the ray tracer takes the images of the three axes and of the origin, one after another.
  std::fprintf(out,
               "  matrix <%.9g, %.9g, %.9g, %.9g, %.9g, %.9g,\n"
               "          %.9g, %.9g, %.9g, %.9g, %.9g, %.9g>\n",
               m[0], m[1], -m[2], m[4], m[5], -m[6], m[8], m[9], -m[10], m[12], m[13], -m[14]);
  // Given after the matrix, the clipping stays in the camera's frame.
  std::fprintf(out, "  clipped_by { object { ViewDepth } }\n}\n");
}

void PovScene::WriteScene(FILE* out, const std::string& name, const std::string& picture) const {
  // The camera sits at the origin of eye coordinates, which OpenGL looks down -z in; with z
  // turned round it looks down +z, as the ray tracer's camera does. The field is the view's,
  // from the bottom of the picture to the top, at any size the scene is rendered.
  const double direction = 0.5 / std::tan(ViewFieldOfViewDegrees / 2 * Pi / 180);
  std::fprintf(out, "// The modeler's view as a POV-Ray 3.7 scene, written by modeler-render.\n");
  if (viewport_[2] > 0 && viewport_[3] > 0) {
    std::fprintf(out, "// Rendered at the view's size it shows what the view shows:\n");
    std::fprintf(out, "//   povray +W%d +H%d +O%s %s\n", viewport_[2], viewport_[3],
                 picture.c_str(), name.c_str());
  }
  std::fprintf(out,
               "#version 3.7;\n"
               "// Colours as the view draws them, neither darkened nor lightened.\n"
               "global_settings { assumed_gamma srgb }\n"
               "background { color rgb <0, 0, 0> }\n"
               "camera {\n"
               "  perspective\n"
               "  location <0, 0, 0>\n"
               "  direction <0, 0, %.9g>\n"
               "  up <0, 1, 0>\n"
               "  right <image_width / image_height, 0, 0>\n"
               "}\n",
               direction);
  for (const Light& light : lights_) WriteLight(out, light);
  // OpenGL draws nothing nearer than its near plane or beyond its far one.
  std::fprintf(out, "#declare ViewDepth = intersection { plane { z, %.9g } plane { -z, %.9g } }\n",
               ViewFarPlane, -ViewNearPlane);
  for (const ScenePrimitive& primitive : primitives_) WritePrimitive(out, primitive);
}

bool PovScene::Write(const char* path, const std::string& picture) const {
  std::string name = LastPartOf(path);
  std::string shown = LastPartOf(picture.empty() ? PovPictureName(name, 1) : picture);
  // They go in a comment, which a line break would end.
  for (std::string* text : {&name, &shown}) {
    for (char& c : *text) {
      if (c == '\n' || c == '\r') c = '?';
    }
  }
  return SaveFile(path, [&](FILE* out) {
    WriteScene(out, name, shown);
    return true;
  });
}
