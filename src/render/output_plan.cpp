/*
 * Turns a request's outputs into one flat list where a companion directly follows its output's
 * first file, an order PlanFiles makes and CompanionOf relies on.
 */
#include "render/output_plan.h"

#include "render/frame_name.h"

std::string PlannedFile::NameIn(int frame) const {
  return perFrame ? FrameName(name, frame) : name;
}

std::vector<PlannedFile> PlanFiles(const RenderOptions& options) {
  std::vector<PlannedFile> plan;
  for (std::size_t i = 0; i < options.outputs.size(); i++) {
    const RenderOutput& output = options.outputs[i];
    const OutputFormatInfo& info = InfoOf(output.format);
    const bool perFrame = options.frames > 0 && !info.wholeRun;
    plan.push_back({i, output.format, output.path, perFrame, false});
    if (!info.companion) continue;
    // With frames, each frame's companion is named after that frame's file.
    const std::string companion =
        perFrame ? RenamePattern(output.path, info.companion) : info.companion(output.path);
    plan.push_back({i, output.format, companion, perFrame, true});
  }
  return plan;
}

// Looks only at the next entry. With an OBJ output and then a PNG, the plan is OBJ, library, PNG:
// file 0 gives entry 1, file 1 gives null. The pointer is into plan, so it lasts only while plan
// is unchanged.
const PlannedFile* CompanionOf(const std::vector<PlannedFile>& plan, std::size_t file) {
  const std::size_t next = file + 1;
  if (next < plan.size() && plan[next].companion && plan[next].output == plan[file].output) {
    return &plan[next];
  }
  return nullptr;
}

std::string ShownName(const std::string& name) {
  return name == StandardStream ? "standard output" : name;
}
