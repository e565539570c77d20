// A farm's nodes differ in processor, and Mesa's llvmpipe picks its vector width and its
// number of drawing threads from the processor it runs on. A frame must come out the same
// whatever those are, so that a run split over nodes writes what one machine writes. What
// it may not change: the vector extensions themselves (SSE4.1 alone rounds a few pixels
// differently from AVX), which the farm's documentation asks to be the same on every node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace {

struct Setting {
  const char* name;
  const char* environment;  // assignments before the command
};

// clang-format off
const Setting settings[] = {
    {"NarrowVectors",  "LP_NATIVE_VECTOR_WIDTH=128"},
    {"WideVectors",    "LP_NATIVE_VECTOR_WIDTH=256"},
    {"OneThread",      "LP_NUM_THREADS=1"},
    {"ManyThreads",    "LP_NUM_THREADS=8"},
    {"AvxNamed",       "GALLIUM_OVERRIDE_CPU_CAPS=avx"},
};
// clang-format on

class LlvmpipeSetting : public testing::TestWithParam<Setting> {};

TEST_P(LlvmpipeSetting, DrawsTheSameBytes) {
  TempFolder folder;
  const std::string request =
      "\"$R\" --frames 3 --png n-%d.png --first 1 --last 2 && "
      "\"$R\" --mode flat --antialias 2 --size 320x240 --frames 3 --first 1 --last 2 --png "
      "a-%d.png";
  auto run = [&](const std::string& environment, const std::string& into) {
    const std::string command = "mkdir " + into + " && cd " + into + " && " + environment +
                                " R=\"$0\" sh -c '" + request + "' \"$0\"";
    return RunProgram("/bin/sh", {"-c", command, MODELER_RENDER}, folder.path());
  };
  ASSERT_EQ(run("", "default").status, 0);
  const ProcessResult result = run(GetParam().environment, "set");
  ASSERT_EQ(result.status, 0) << result.err;
  for (const char* name : {"n-1.png", "n-2.png", "a-1.png", "a-2.png"}) {
    EXPECT_TRUE(ReadFile(folder.Path(std::string("set/") + name)) ==
                ReadFile(folder.Path(std::string("default/") + name)))
        << name << " differs under " << GetParam().environment;
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, LlvmpipeSetting, testing::ValuesIn(settings),
                         [](const testing::TestParamInfo<Setting>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
