// The entry each primitive writes into an open ray-tracer scene instead of drawing: its
// transform, its shape's opening line, its material and the line that closes what the
// opening line opened. The scene itself, its header and its saving, is formats/ray_scene.h.
#pragma once

class SceneSink;

// Scene-entry pieces for the primitives: the current modelview matrix, read back from
// OpenGL, and the current diffuse colour as both diffuse and ambient. Called with no scene
// open they end the process, since that is a programming error no user action can reach.
void WriteTransform();
void WriteMaterial();

// The sink the primitives go to while a scene is open: a thin adapter that writes each
// primitive's entry through the two writers above, its sizes from what it is handed.
SceneSink* RaySceneSink();
