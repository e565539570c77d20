// The Python module's drawing: one off-screen context, made on first use and kept for every
// picture after, drawn in by one thread at a time. A process forked from one that drew makes
// a context of its own. Called without the interpreter's lock: nothing here touches Python
// but the wait before a fork, which lets go of that lock.
#pragma once

#include <string>
#include <vector>

#include "figure/pose.h"
#include "render/picture_joints.h"
#include "render/render_job.h"
#include "render/render_options.h"

// How a drawing request ended: its exit status as modeler-render's, and the one line it told.
struct DrawingResult {
  int status = RenderDone;
  std::string problem;
};

// The picture modeler-render --png would write for options, with pose in place of the pose
// file: rows top first, RGB or, with options.transparent, RGBA.
DrawingResult DrawPose(const RenderOptions& options, const Pose& pose,
                       std::vector<unsigned char>* pixels);

// The figure's joints in that picture (drawn at factor 1: a joint's place does not depend on
// the antialiasing).
DrawingResult FindJoints(const RenderOptions& options, const Pose& pose, PictureJoints* joints);

// Runs the request as modeler-render runs it, with what input hands over, and writes its
// files through the same plan, checks and saves.
DrawingResult RunRequest(const RenderOptions& options, const RunInput& input);
