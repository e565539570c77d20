// Export of what the view shows as a POV-Ray 3.7 scene: the view's camera, its two lights as
// parallel lights that cast shadows, and every primitive as the ray tracer's own shape in
// its part's colour, so that `povray +W<w> +H<h>` renders the picture of a view of that size.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "draw/scene_sink.h"

// The picture that the command in a scene's header has POV-Ray write, beside the scene:
// "walk-povray.png" for "walk.pov", or "walk-povray-2.png", "-3" ... for later tries when
// the earlier name is taken. POV-Ray's own choice, "walk.png", is where a picture of the
// same request may well be. scene may be a frame pattern: the extension goes only when it
// holds no "%".
std::string PovPictureName(const std::string& scene, int attempt);

// A scene sink that collects one draw of the view, its view and its primitives, to be
// written out afterwards.
class PovScene : public SceneSink {
 public:
  void TakeView(const SceneView& view) override;
  void Take(const ScenePrimitive& primitive) override;
  // Writes the scene and puts it in place of any previous file at path. False, with errno
  // set, when it could not be written completely; the previous file then stays. picture
  // names the picture the header's command writes, beside the scene; by default
  // PovPictureName's first.
  bool Write(const char* path, const std::string& picture = "") const;

 private:
  struct Light {
    float position[4];  // in eye coordinates, as OpenGL keeps it; w = 0 for a direction
    float colour[3];
  };

  // name: the file's name without its folders, for the line that renders it; picture: the
  // picture that line writes, without its folders.
  void WriteScene(FILE* out, const std::string& name, const std::string& picture) const;
  void WriteLight(FILE* out, const Light& light) const;
  void WritePrimitive(FILE* out, const ScenePrimitive& primitive) const;

  // The view the draw was seen through.
  int viewport_[4] = {0, 0, 0, 0};
  std::vector<Light> lights_;
  float sceneAmbient_[3] = {0, 0, 0};  // the light that lights every part alike
  std::vector<ScenePrimitive> primitives_;
};
