// The process-wide record of how to draw: draw mode, quality, current colours, and the
// ray scene file while an export runs. Plus the two colour calls and the mode setters.
#pragma once

#include <cstdio>

class SceneSink;

enum DrawMode : int {
  Normal = 1,
  Wireframe = 2,
  FlatShaded = 3,
};

enum Quality : int {
  High = 0,
  Medium = 1,
  Low = 2,
  Poor = 3,
};

struct DrawSettings {
  // The one record, created with the initial values on first use. Issues no GL call.
  static DrawSettings* Get();

  // The open ray scene's stream, or null: while it is set every primitive writes its entry
  // into it instead of drawing. Only BeginRayScene and EndRayScene change it.
  FILE* rayFile;
  // Where the primitives go instead of OpenGL while no ray scene is open, or null to draw.
  // Only a SceneSinkScope changes it.
  SceneSink* sceneSink;
  DrawMode drawMode;
  Quality quality;
  float ambient[4];  // RGBA, alpha always 1
  float diffuse[4];  // RGBA, alpha always 1
};

// Store the colour for the primitives that follow. In Normal mode they set the GL
// material; otherwise SetDiffuse issues glColor3f and SetAmbient issues nothing.
void SetAmbient(float red, float green, float blue);
void SetDiffuse(float red, float green, float blue);
// Stored without a check; they take effect at the next draw.
void SelectDrawMode(int mode);
void SelectQuality(int quality);
// Sets the GL polygon mode and shade model for the current draw mode.
void ApplyDrawMode();
// The division count of every quadric surface at the current quality.
int QuadricDivisions();
