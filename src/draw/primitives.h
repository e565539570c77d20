// The four solids the model is built from, each placed at the origin of the current
// modelview frame. While a scene is being written (draw/scene_sink.h) they hand
// themselves to it instead of drawing. None leaves the modelview matrix changed.
#pragma once

// Sphere of radius r centred on the origin.
void EmitSphere(double r);
// Box from the origin to (sx, sy, sz).
void EmitBox(double sx, double sy, double sz);
// Capped cylinder or cone along +z: radius r1 at z = 0, r2 at z = h. An end whose radius
// is not positive gets no cap.
void EmitCone(double h, double r1, double r2);
// Twelve-sided pyramid with an open base of radius r on the y = 0 plane, apex (0, h, 0).
void EmitPyramid(double h, double r);
