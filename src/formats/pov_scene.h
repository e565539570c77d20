// Export of what the view shows as a POV-Ray 3.7 scene: the view's camera, its two lights as
// parallel lights that cast shadows, and every primitive as the ray tracer's own shape in
// its part's colour, so that `povray +W<w> +H<h>` renders the picture of a view of that size.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "draw/scene_sink.h"

// A scene sink that collects one draw of the view, its view and its primitives, to be
// written out afterwards.
class PovScene : public SceneSink {
 public:
  void TakeView(const SceneView& view) override;
  void Take(const ScenePrimitive& primitive) override;
  // Writes the scene and puts it in place of any previous file at path. False, with errno
  // set, when it could not be written completely; the previous file then stays.
  bool Write(const char* path) const;

 private:
  struct Light {
    float position[4];  // in eye coordinates, as OpenGL keeps it; w = 0 for a direction
    float colour[3];
  };

  // name: the file's name without its folders, for the line that renders it.
  void WriteScene(FILE* out, const std::string& name) const;
  void WriteLight(FILE* out, const Light& light) const;
  void WritePrimitive(FILE* out, const ScenePrimitive& primitive) const;

  // The view the draw was seen through.
  int viewport_[4] = {0, 0, 0, 0};
  std::vector<Light> lights_;
  float sceneAmbient_[3] = {0, 0, 0};  // the light that lights every part alike
  std::vector<ScenePrimitive> primitives_;
};
