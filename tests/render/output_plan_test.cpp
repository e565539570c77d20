// What a request writes, frame by frame, as the check before drawing and the run both read
// it; and the one table of options that both --help and the parser are made from.
#include "render/output_plan.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "render/render_options.h"

namespace {

struct PlanCase {
  const char* name;
  std::vector<const char*> args;
  // Each file of the plan: its names in frames 0 and 1, whether it is one a frame, and
  // whether it is written beside its output's first file.
  struct File {
    const char* frame0;
    const char* frame1;
    bool perFrame;
    bool companion;
  };
  std::vector<File> files;
};

// clang-format off
const PlanCase planCases[] = {
    {"StillPictureAndMeshes", {"--png", "a.png", "--obj", "dir/walk.obj"},
     {{"a.png",      "a.png",      false, false},
      {"dir/walk.obj", "dir/walk.obj", false, false},
      {"dir/walk.mtl", "dir/walk.mtl", false, true}}},
    {"FramesAndOneGltfFile", {"--frames", "3", "--gltf", "cycle.glb", "--obj", "f-%02d.obj"},
     {{"cycle.glb",  "cycle.glb",  false, false},
      {"f-00.obj",   "f-01.obj",   true,  false},
      {"f-00.mtl",   "f-01.mtl",   true,  true}}},
    // The library is named after each frame's file, also when the number's field holds a dot.
    {"FieldWithADot", {"--frames", "2", "--obj", "f%.3d"},
     {{"f000",       "f001",       true,  false},
      {"f000.mtl",   "f001.mtl",   true,  true}}},
    // A number in the extension is cut away with it: one library for every frame, which the
    // check before drawing then refuses.
    {"NumberInTheExtension", {"--frames", "2", "--obj", "walk.%d"},
     {{"walk.0",     "walk.1",     true,  false},
      {"walk.mtl",   "walk.mtl",   true,  true}}},
};
// clang-format on

void PrintTo(const PlanCase& test, std::ostream* out) {
  *out << test.name;
}

class OutputPlan : public testing::TestWithParam<PlanCase> {};

TEST_P(OutputPlan, ListsEveryFileWithItsNameInEachFrame) {
  const PlanCase& test = GetParam();
  RenderOptions options;
  std::string problem;
  ASSERT_EQ(
      ParseRenderOptions(static_cast<int>(test.args.size()), test.args.data(), &options, &problem),
      CommandLine::Render)
      << problem;
  const std::vector<PlannedFile> plan = PlanFiles(options);
  ASSERT_EQ(plan.size(), test.files.size());
  for (std::size_t i = 0; i < plan.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(plan[i].NameIn(0), test.files[i].frame0);
    EXPECT_EQ(plan[i].NameIn(1), test.files[i].frame1);
    EXPECT_EQ(plan[i].perFrame, test.files[i].perFrame);
    EXPECT_EQ(plan[i].companion, test.files[i].companion);
    EXPECT_EQ(CompanionOf(plan, i) != nullptr, i + 1 < plan.size() && test.files[i + 1].companion);
  }
}

INSTANTIATE_TEST_SUITE_P(Requests, OutputPlan, testing::ValuesIn(planCases),
                         [](const testing::TestParamInfo<PlanCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(RenderOptions, EveryOptionInTheHelpIsOneTheParserReads) {
  std::istringstream usage(RenderUsage());
  int count = 0;
  for (std::string line; std::getline(usage, line);) {
    // An option's entry starts two spaces in.
    if (line.compare(0, 4, "  --") != 0 || line.size() < 5 || line[4] == ' ') continue;
    const std::string name = line.substr(2, line.find(' ', 2) - 2);
    if (name == "--help" || name == "--version") continue;
    SCOPED_TRACE(name);
    count++;
    // With a value after "=", an option is either read or refused for its value; never
    // unknown.
    const std::string arg = name + "=2";
    const char* argv[] = {arg.c_str()};
    RenderOptions options;
    std::string problem;
    ParseRenderOptions(1, argv, &options, &problem);
    EXPECT_EQ(problem.find("unknown option"), std::string::npos) << problem;
  }
  EXPECT_EQ(count, 25);
}

}  // namespace
