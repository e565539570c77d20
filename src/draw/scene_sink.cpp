/*
 * Routes primitives to a sink and hands that sink the view read from OpenGL. The scope's sink
 * lives in the shared DrawSettings, and each scope remembers the one it replaced, so scopes nest
 * and must end in reverse order.
 */
#include "draw/scene_sink.h"

#include <GL/gl.h>

#include "draw/draw_settings.h"
#include "draw/ray_entry.h"

void SceneSink::TakeView(const SceneView&) {}

SceneSinkScope::SceneSinkScope(SceneSink* sink) : previous_(DrawSettings::Get()->sceneSink) {
  DrawSettings::Get()->sceneSink = sink;
}

SceneSinkScope::~SceneSinkScope() {
  DrawSettings::Get()->sceneSink = previous_;
}

SceneSink* CurrentSceneSink() {
  const DrawSettings* settings = DrawSettings::Get();
  // An open ray file wins, so a sink set by a scope receives nothing until that file is closed.
  return settings->rayFile ? RaySceneSink() : settings->sceneSink;
}

void StartSceneDraw() {
  SceneSink* sink = CurrentSceneSink();
  if (!sink) return;
  // Read back as the primitives' matrices are, so that a scene holds exactly the numbers
  // OpenGL draws with.
  SceneView view;
  glGetIntegerv(GL_VIEWPORT, view.viewport);
  glGetDoublev(GL_PROJECTION_MATRIX, view.projection);
  const GLenum lights[2] = {GL_LIGHT0, GL_LIGHT1};
  for (int i = 0; i < 2; i++) {
    SceneLight& light = view.lights[i];
    light.enabled = glIsEnabled(lights[i]) == GL_TRUE;
    glGetLightfv(lights[i], GL_POSITION, light.position);
    glGetLightfv(lights[i], GL_DIFFUSE, light.diffuse);
  }
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, view.ambient);
  // The view is a local, so a sink that needs it after this call must copy it.
  sink->TakeView(view);
}
