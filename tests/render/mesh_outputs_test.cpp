// modeler-render's glTF and OBJ outputs as a person checks them before handing them on: the
// Khronos glTF Validator and assimp read what the command wrote, the glTF file's nodes
// follow the figure's joints, and a save that fails part-way says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/gltf_file.h"
#include "support/temp_folder.h"

namespace {

// The camera turned from the start, one arm and one leg set by hand, and Neck Twist set at
// Animation 0, where the first frame keeps it: no cycle runs while Animation stays put.
const char PoseText[] = "0.3 3.6 -45 0 0 1 0\n0 0\n2 30\n4 -20\n12 10\n";

// The number after the first line of assimp's report that starts with label; -1 for none.
long Count(const std::string& report, const std::string& label) {
  const std::string::size_type at = report.find("\n" + label);
  return at == std::string::npos ? -1
                                 : std::strtol(report.c_str() + at + 1 + label.size(), nullptr, 10);
}

class MeshOutputs : public testing::Test {
 protected:
  void SetUp() override { WriteFile(folder.Path("pose.pos"), PoseText); }

  // Runs the command, which must succeed with nothing to say but the ray scene's warnings.
  void Render(const std::vector<std::string>& args) {
    const ProcessResult result = RunProgram(MODELER_RENDER, args, folder.path());
    ASSERT_EQ(result.status, 0) << result.err;
    std::istringstream lines(result.err);
    for (std::string line; std::getline(lines, line);) {
      ASSERT_EQ(line, "Ray file format output is buggy (vrim)");
    }
  }

  ProcessResult Run(const std::string& program, const std::vector<std::string>& args) {
    const ProcessResult result = RunProgram(program, args, folder.path());
    // execv's failure: the tool is not installed.
    EXPECT_NE(result.status, 127) << program << " could not be run: scripts/deps.sh installs it";
    return result;
  }

  TempFolder folder;
};

TEST_F(MeshOutputs, GltfFilesPassTheKhronosValidator) {
  // clang-format off
  const std::vector<std::vector<std::string>> requests = {
      {"--gltf", "still.gltf"},
      {"--pose", "pose.pos", "--quality", "high", "--frames", "24", "--gltf", "walk.glb"},
      {"--quality", "poor", "--mode", "wireframe", "--size", "333x77", "--frames", "2",
       "--gltf", "SHORT.GLB"},
  };
  // clang-format on
  for (const std::vector<std::string>& args : requests) {
    ASSERT_NO_FATAL_FAILURE(Render(args));
  }

  const ProcessResult result =
      Run(MODELER_NODE, {MODELER_TEST_DATA "/support/validate_gltf.js", MODELER_GLTF_VALIDATOR,
                         "still.gltf", "walk.glb", "SHORT.GLB"});

  EXPECT_EQ(result.status, 0) << result.out << result.err;
  for (const char* name : {"still.gltf", "walk.glb", "SHORT.GLB"}) {
    EXPECT_NE(result.out.find(std::string(name) + ": 0 errors, 0 warnings,"), std::string::npos)
        << result.out;
  }
  // The binary container where the name asks for it.
  EXPECT_EQ(ReadFile(folder.Path("walk.glb")).substr(0, 4), "glTF");
  EXPECT_EQ(ReadFile(folder.Path("SHORT.GLB")).substr(0, 4), "glTF");
  EXPECT_EQ(ReadFile(folder.Path("still.gltf")).substr(0, 1), "{");
}

TEST_F(MeshOutputs, ObjFilesReadInAssimpWithEveryPartAndNoWarning) {
  ASSERT_NO_FATAL_FAILURE(Render({"--pose", "pose.pos", "--obj", "still.obj"}));
  ASSERT_NO_FATAL_FAILURE(Render(
      {"--quality", "high", "--frames", "2", "--obj", "walk-%d.obj", "--png", "walk-%d.png"}));
  // Readers split an mtllib line at its spaces, so the library's name has none; the folder,
  // which the line does not name, stays as it is.
  ASSERT_EQ(mkdir(folder.Path("my folder").c_str(), 0700), 0);
  ASSERT_NO_FATAL_FAILURE(Render({"--obj", "my folder/my  walk.obj"}));
  EXPECT_EQ(ListFolder(folder.path()),
            "my folder\npose.pos\nstill.mtl\nstill.obj\nwalk-0.mtl\nwalk-0.obj\nwalk-0.png\n"
            "walk-1.mtl\nwalk-1.obj\nwalk-1.png\n");
  EXPECT_EQ(ListFolder(folder.Path("my folder")), "my  walk.obj\nmy__walk.mtl\n");

  const std::pair<std::string, std::string> objects[] = {
      {"still.obj", "still.mtl"},
      {"walk-0.obj", "walk-0.mtl"},
      {"walk-1.obj", "walk-1.mtl"},
      {"my folder/my  walk.obj", "my__walk.mtl"}};
  for (const auto& [obj, library] : objects) {
    SCOPED_TRACE(obj);
    EXPECT_NE(ReadFile(folder.Path(obj)).find("\nmtllib " + library + "\n"), std::string::npos);
    // -l -v logs everything the import meets, and -vds has assimp check the structure it
    // read. Its default post-processing is left out: that warns of its own limits (tangents
    // need texture coordinates; the hat's twelve separate facets cannot be reordered for a
    // vertex cache), not of anything in the file.
    const ProcessResult result = Run(MODELER_ASSIMP, {"info", obj, "-l", "-v", "-vds"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(Count(result.out, "Meshes:"), 31) << result.out;
    EXPECT_GT(Count(result.out, "Faces:"), 0) << result.out;
    std::istringstream lines(result.out + result.err);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_NE(line.rfind("Warn", 0), 0u) << line;
      EXPECT_NE(line.rfind("Error", 0), 0u) << line;
    }
  }
}

TEST_F(MeshOutputs, GltfNodesFollowTheFiguresJointsAndTheCycleMovesThem) {
  ASSERT_NO_FATAL_FAILURE(
      Render({"--pose", "pose.pos", "--size", "640x480", "--frames", "5", "--gltf", "walk.gltf"}));
  GltfFile file;
  std::string problem;
  ASSERT_TRUE(ReadGltfFile(folder.Path("walk.gltf"), &file, &problem)) << problem;

  // Every part once, with the joints the cycle moves and what they move.
  struct Expected {
    const char* name;
    const char* parent;
    std::set<std::string> animated;
  };
  const std::set<std::string> none, turns = {"rotation"};
  // clang-format off
  const Expected expected[] = {
      {"ground",          "",                none},
      {"pelvis",          "",                none},
      {"torso",           "pelvis",          turns},
      {"shoulders",       "torso",           none},
      {"neck_joint",      "torso",           turns},
      {"neck",            "neck_joint",      {"scale"}},
      {"head",            "neck_joint",      {"translation"}},
      {"head_post",       "head",            none},
      {"hat",             "head",            none},
      {"left_eye",        "head",            none},
      {"right_eye",       "head",            none},
      {"mouth",           "head",            none},
      {"left_shoulder",   "torso",           none},
      {"left_upper_arm",  "left_shoulder",   turns},
      {"left_elbow",      "left_upper_arm",  none},
      {"left_lower_arm",  "left_elbow",      turns},
      {"left_hand",       "left_lower_arm",  none},
      {"left_thumb",      "left_hand",       none},
      {"right_shoulder",  "torso",           none},
      {"right_upper_arm", "right_shoulder",  turns},
      {"right_elbow",     "right_upper_arm", none},
      {"right_lower_arm", "right_elbow",     turns},
      {"right_hand",      "right_lower_arm", none},
      {"right_thumb",     "right_hand",      none},
      {"left_upper_leg",  "pelvis",          turns},
      {"left_knee",       "left_upper_leg",  none},
      {"left_lower_leg",  "left_upper_leg",  turns},
      {"left_foot",       "left_lower_leg",  none},
      {"right_upper_leg", "pelvis",          none},
      {"right_knee",      "right_upper_leg", none},
      {"right_lower_leg", "right_upper_leg", none},
      {"right_foot",      "right_lower_leg", none},
      {"camera",          "",                none},
      {"light_0",         "",                none},
      {"light_1",         "",                none},
  };
  // clang-format on
  ASSERT_EQ(file.nodes.size(), std::size(expected));
  int meshes = 0;
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const int n = file.Find(e.name);
    ASSERT_GE(n, 0);
    const GltfNode& node = file.nodes[n];
    EXPECT_EQ(node.parent < 0 ? "" : file.nodes[node.parent].name, e.parent);
    EXPECT_EQ(node.animated, e.animated);
    meshes += node.mesh >= 0;
    // The neck's length is its own scale: nothing hangs from it to be stretched or sheared.
    if (node.parent >= 0) {
      EXPECT_NE(file.nodes[node.parent].name, "neck");
    }
  }
  EXPECT_EQ(meshes, 31);
  // Moving the torso takes the head and the arms with it, not the legs.
  const int torso = file.Find("torso");
  EXPECT_TRUE(file.Descends(file.Find("hat"), torso));
  EXPECT_TRUE(file.Descends(file.Find("right_thumb"), torso));
  EXPECT_FALSE(file.Descends(file.Find("left_foot"), torso));

  // The view's two lights, fixed to the model: each shines down its node's -z, from the
  // direction the view's light comes from.
  const double towards[2][3] = {{4, 2, -4}, {-2, 1, 5}};
  for (int light = 0; light < 2; light++) {
    const int n = file.Find("light_" + std::to_string(light));
    ASSERT_GE(n, 0);
    const double* d = towards[light];
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (const std::vector<Matrix>& key : file.worlds) {
      for (int k = 0; k < 3; k++) EXPECT_NEAR(key[n][8 + k], d[k] / length, 1e-6) << light;
    }
  }

  EXPECT_TRUE(file.nodes[file.Find("camera")].camera);
  EXPECT_NEAR(file.yfov, M_PI / 6, 1e-9);
  EXPECT_NEAR(file.aspectRatio, 640.0 / 480, 1e-9);
  EXPECT_EQ(file.znear, 1);
  EXPECT_EQ(file.zfar, 100);

  EXPECT_EQ(file.animations, std::vector<std::string>{"cycle"});
  ASSERT_EQ(file.times.size(), 5u);
  for (int k = 0; k < 5; k++) EXPECT_FLOAT_EQ(file.times[k], k / 24.0f);
}

// A pose alone, and a turntable, which turns the camera around a pose that holds still.
TEST_F(MeshOutputs, AStillGltfHasNoAnimation) {
  ASSERT_NO_FATAL_FAILURE(Render({"--pose", "pose.pos", "--gltf", "still.glb"}));
  ASSERT_NO_FATAL_FAILURE(Render({"--pose", "pose.pos", "--turntable", "--frames", "4", "--gltf",
                                  "turn.glb", "--png", "turn-%d.png"}));
  for (const char* name : {"still.glb", "turn.glb"}) {
    GltfFile file;
    std::string problem;
    ASSERT_TRUE(ReadGltfFile(folder.Path(name), &file, &problem)) << problem;
    EXPECT_TRUE(file.animations.empty()) << name;
    EXPECT_EQ(file.nodes.size(), 35u) << name;
  }
  EXPECT_EQ(ReadFile(folder.Path("turn.glb")), ReadFile(folder.Path("still.glb")));
}

// The cycle is drawn through once for the glTF file before the frames: the first frame must
// still keep the pose's Neck Twist, as Animation has not moved from the pose's 0.
TEST_F(MeshOutputs, FramesAreTheSameWithOrWithoutTheirGltfCycle) {
  ASSERT_EQ(mkdir(folder.Path("with").c_str(), 0755), 0);
  ASSERT_NO_FATAL_FAILURE(
      Render({"--pose", "pose.pos", "--frames", "3", "--ray", "f-%d.ray", "--obj", "f-%d.obj"}));
  ASSERT_NO_FATAL_FAILURE(Render({"--pose", "pose.pos", "--frames", "3", "--gltf", "walk.glb",
                                  "--ray", "with/f-%d.ray", "--obj", "with/f-%d.obj"}));
  for (const char* extension : {".ray", ".obj", ".mtl"}) {
    for (int frame = 0; frame < 3; frame++) {
      const std::string name = "f-" + std::to_string(frame) + extension;
      EXPECT_TRUE(ReadFile(folder.Path(name)) == ReadFile(folder.Path("with/" + name))) << name;
    }
  }
}

// The largest virtual size modeler-render has had by the time it writes the glTF file of a
// two-key cycle: what it takes to start, with its OpenGL context and its model. Read while it
// waits for the reader of the pipe it writes into; 0 when it cannot be read.
long StartingSizeKiB(const std::string& folder) {
  const std::string pipe = folder + "/start.gltf";
  if (mkfifo(pipe.c_str(), 0600) != 0) return 0;
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    unsetenv("DISPLAY");
    if (chdir(folder.c_str()) == 0) {
      execl(MODELER_RENDER, MODELER_RENDER, "--frames", "2", "--gltf", "start.gltf",
            static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  long size = 0;
  // The file is far more than a pipe holds: once its first bytes have come, the command is
  // still writing, its work done.
  pollfd ready = {reader, POLLIN, 0};
  if (child > 0 && poll(&ready, 1, 60000) > 0) {
    std::istringstream status(ReadFile("/proc/" + std::to_string(child) + "/status"));
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmPeak:", 0) == 0) size = std::strtol(line.c_str() + 7, nullptr, 10);
    }
  }
  for (;;) {
    pollfd more = {reader, POLLIN, 0};
    char buffer[65536];
    if (poll(&more, 1, 60000) <= 0 || read(reader, buffer, sizeof buffer) <= 0) break;
  }
  close(reader);
  if (child > 0) waitpid(child, nullptr, 0);
  unlink(pipe.c_str());
  return size;
}

// A long cycle written as a batch job runs it, under a limit on its memory (`ulimit -v`) of
// 100 MB beyond what the command takes to start: the writer holds what the file holds, some
// 160 bytes a key (5 MB for 30 000 keys), not a drawn scene for every key (10 KB each).
TEST_F(MeshOutputs, ALongCycleIsWrittenWithinAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any such limit";
#endif
  const long start = StartingSizeKiB(folder.path());
  ASSERT_GT(start, 0);
  const std::string limit = std::to_string(start + 100 * 1024);
  const ProcessResult result =
      RunProgram("/bin/sh",
                 {"-c", "ulimit -v " + limit + " && exec \"$0\" --frames 30000 --gltf long.glb",
                  MODELER_RENDER},
                 folder.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string file = ReadFile(folder.Path("long.glb"));
  EXPECT_EQ(file.substr(0, 4), "glTF");
  EXPECT_GT(file.size(), 30000u * 150);
}

// --- Saves that fail part-way: status 1, the line saying why, nothing else left ---

struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

// clang-format off
const FailureCase failureCases[] = {
    {"GltfOnAFullDisk",      {"--gltf", "full.gltf"},                          "cannot write full.gltf: No space left on device"},
    {"ObjOnAFullDisk",       {"--obj", "full.obj"},                            "cannot write full.obj: No space left on device"},
    {"CycleBeforeTheFrames", {"--frames", "3", "--obj", "f-%d.obj", "--gltf", "full.glb"},
                                                                               "cannot write full.glb: No space left on device"},
};
// clang-format on

void PrintTo(const FailureCase& test, std::ostream* out) {
  *out << test.name;
}

class FailsPartWay : public MeshOutputs, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailsPartWay, SaysWhichFileAndLeavesNoOtherBehind) {
  for (const char* name : {"full.gltf", "full.obj", "full.glb"}) {
    ASSERT_EQ(symlink("/dev/full", folder.Path(name).c_str()), 0);
  }
  const std::string before = ListFolder(folder.path());

  const ProcessResult result = RunProgram(MODELER_RENDER, GetParam().args, folder.path());

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "modeler-render: " + std::string(GetParam().message) + "\n");
  EXPECT_EQ(ListFolder(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Saves, FailsPartWay, testing::ValuesIn(failureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
