// The joints file: the figure's joints in each picture of a run, as one JSON file laid out as
// COCO's keypoint annotations are (docs/file-formats.md), so that a run's pictures and the
// file are a dataset that keypoint tools read.
#pragma once

#include <string>
#include <vector>

#include "figure/figure_joints.h"

// One frame's joints, and the picture file they belong to (empty for none).
struct JointsRecord {
  int frame;
  std::string picture;
  PictureJoints joints;
};

// Writes the records of pictures width x height to path, atomically. False, with errno set,
// when it cannot be written; any previous file is then kept.
bool WriteJointsFile(const char* path, int width, int height,
                     const std::vector<JointsRecord>& records);
