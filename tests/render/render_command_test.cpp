// modeler-render as a person runs it from a shell with no display: its help and version,
// every request it must refuse, and its progress on a terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace {

const char ValidPose[] = "0.3 2.8 -45 0 0 0 0\n0 0.4\n2 30\n";

class RenderCommand : public testing::Test {
 protected:
  ProcessResult Render(const std::vector<std::string>& args, bool terminal = false) {
    return RunProgram(MODELER_RENDER, args, folder.path(), terminal);
  }
  TempFolder folder;
};

TEST_F(RenderCommand, HelpShowsTheUsage) {
  const ProcessResult result = Render({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.rfind("Usage: modeler-render [OPTION]... OUTPUT...\n", 0), 0u) << result.out;
  for (const char* option : {"--pose", "--size", "--mode", "--quality", "--frames", "--bmp",
                             "--png", "--ray", "--version"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(result.err, "");
}

TEST_F(RenderCommand, VersionShowsTheVersion) {
  const ProcessResult result = Render({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(std::regex_match(result.out, std::regex("modeler-render [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << result.out;
  EXPECT_EQ(result.err, "");
}

// --- Requests that cannot be done: one line, status 2, nothing written ---

struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;  // the whole line, or its start when it ends in "..."
};

// clang-format off
const RefusedCase refusedCases[] = {
    {"UnknownOption",     {"--png", "a.png", "--shiny"},        "unknown option --shiny (see --help)"},
    {"StrayArgument",     {"a.png"},                            "unexpected argument a.png (see --help)"},
    {"MissingValue",      {"--png"},                            "--png needs a value (see --help)"},
    {"EmptyName",         {"--png="},                           "--png needs a file name"},
    {"GivenTwice",        {"--png", "a.png", "--png", "b.png"}, "--png is given twice"},
    {"NoOutput",          {"--size", "640x480"},                "nothing to write: give --bmp, --png or --ray (see --help)"},
    {"SameNameTwice",     {"--png", "a", "--bmp", "a"},         "the name a is given for two outputs"},
    {"FramesShareAName",  {"--frames", "12", "--png", "f%d", "--bmp", "f%02d"}, "the name f10 is given for two outputs"},
    {"SizeWithoutHeight", {"--size", "800", "--png", "a.png"},  "bad size 800: give it as WIDTHxHEIGHT in pixels, such as 800x600"},
    {"SizeZero",          {"--size", "0x600", "--png", "a.png"},"bad size 0x600: give it as WIDTHxHEIGHT in pixels, such as 800x600"},
    {"SizeNegative",      {"--size=-8x6", "--png", "a.png"},    "bad size -8x6: give it as WIDTHxHEIGHT in pixels, such as 800x600"},
    {"SizeOverflow",      {"--size", "99999999999x6", "--png", "a.png"}, "bad size 99999999999x6: give it as WIDTHxHEIGHT in pixels, such as 800x600"},
    {"SizeTooLarge",      {"--size", "40000x30000", "--png", "a.png"}, "size 40000x30000 is larger than this OpenGL draws off-screen (at most ..."},
    {"UnknownMode",       {"--mode", "shiny", "--png", "a.png"},"unknown mode shiny: use normal, flat or wireframe"},
    {"UnknownQuality",    {"--quality", "best", "--png", "a.png"}, "unknown quality best: use high, medium, low or poor"},
    {"OneFrame",          {"--frames", "1", "--png", "f-%d.png"},  "--frames needs a whole number of at least 2, not 1"},
    {"FramesNotANumber",  {"--frames", "ten", "--png", "f-%d.png"},"--frames needs a whole number of at least 2, not ten"},
    {"FrameNameNoField",  {"--frames", "3", "--png", "f.png"},     "with --frames, the name f.png needs one integer field for the frame number, such as %03d"},
    {"FrameNameTwoFields",{"--frames", "3", "--png", "f-%d-%d.png"}, "with --frames, the name f-%d-%d.png must have just one integer field for the frame number, such as %03d"},
    {"FrameNameBadField", {"--frames", "3", "--ray", "f-%s.ray"},  "the name f-%s.ray holds a % that is not an integer field such as %03d (write %% for a %)"},
    {"MissingPose",       {"--pose", "missing.pos", "--png", "a.png"}, "Error: couldn't read position file missing.pos"},
    {"NotAPose",          {"--pose", "notes.pos", "--png", "a.png"},   "Error: couldn't read position file notes.pos"},
    {"MissingFolder",     {"--png", "missing/a.png"},           "cannot write missing/a.png: No such file or directory"},
    {"FolderAsOutput",    {"--ray", "."},                       "cannot write .: Is a directory"},
    {"LaterOutputUnwritable", {"--frames", "3", "--png", "f-%d.png", "--ray", "missing/f-%d.ray"},
                                                                "cannot write missing/f-0.ray: No such file or directory"},
};
// clang-format on

void PrintTo(const RefusedCase& test, std::ostream* out) {
  *out << test.name;
}

class Refused : public RenderCommand, public testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, SaysWhyInOneLineAndWritesNothing) {
  const RefusedCase& test = GetParam();
  WriteFile(folder.Path("notes.pos"), "shopping: milk, eggs\n");
  // A file the run would have replaced, had it gone ahead.
  WriteFile(folder.Path("f-0.png"), "earlier picture\n");
  const std::string before = ListFolder(folder.path());

  const ProcessResult result = Render(test.args);

  EXPECT_EQ(result.status, 2);
  std::string expected = test.message;
  // The shared loader words its own message, as in the modeler.
  if (expected.rfind("Error:", 0) != 0) expected = "modeler-render: " + expected;
  if (expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0) {
    expected.resize(expected.size() - 3);
    EXPECT_EQ(result.err.rfind(expected, 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
  } else {
    EXPECT_EQ(result.err, expected + "\n");
  }
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ListFolder(folder.path()), before) << "no file left behind";
  EXPECT_EQ(ReadFile(folder.Path("f-0.png")), "earlier picture\n");
}

INSTANTIATE_TEST_SUITE_P(Requests, Refused, testing::ValuesIn(refusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                           return std::string(info.param.name);
                         });

// A pose file of a gigabyte, made as a hole after a pose: refused at once as unreadable,
// nothing drawn or written. One line that names it.
TEST_F(RenderCommand, RefusesAPoseFilePastAMebibyte) {
  const std::string pose = folder.Path("huge.pos");
  WriteFile(pose, ValidPose);
  ASSERT_EQ(truncate(pose.c_str(), off_t{1} << 30), 0);
  const ProcessResult result = Render({"--pose", "huge.pos", "--png", "a.png"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("huge.pos"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
  EXPECT_EQ(ListFolder(folder.path()), "huge.pos\n");
}

// Huge numbers in a pose end its reading as bad pairs do; what is drawn, frame by frame over
// the cycle, holds finite numbers only.
TEST_F(RenderCommand, ScenesOfHugePosesHoldOnlyFiniteNumbers) {
  WriteFile(folder.Path("huge.pos"), "0.2 3.141593 -50 0 0 0 0\n4 20\n0 1e38\n1 3.4e38\n");
  WriteFile(folder.Path("limit.pos"), "0.5 1e6 -1e6 1e6 1e6 1e6 1e6\n0 1e6\n1 1e6\n12 -1e6\n");
  for (const char* pose : {"huge.pos", "limit.pos"}) {
    SCOPED_TRACE(pose);
    const ProcessResult result =
        Render({"--pose", pose, "--size", "64x48", "--frames", "2", "--ray", "f-%d.ray"});
    EXPECT_EQ(result.status, 0) << result.err;
    for (const char* frame : {"f-0.ray", "f-1.ray"}) {
      const std::string scene = ReadFile(folder.Path(frame));
      EXPECT_NE(scene.find("transform("), std::string::npos) << frame;
      for (const char* word : {"nan", "inf", "NAN", "INF"}) {
        EXPECT_EQ(scene.find(word), std::string::npos) << frame << ": " << word;
      }
    }
  }
}

// --- Frames, as a person sees them run ---

TEST_F(RenderCommand, ShowsALinePerFrameOnATerminal) {
  WriteFile(folder.Path("pose.pos"), ValidPose);
  const std::string warning = "Ray file format output is buggy (vrim)\n";

  const ProcessResult result = Render({"--pose", "pose.pos", "--size", "64x48", "--frames", "3",
                                       "--png", "f-%d.png", "--ray", "f-%d.ray"},
                                      true);

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, warning + "frame 1 of 3: f-0.png f-0.ray\n" + warning +
                            "frame 2 of 3: f-1.png f-1.ray\n" + warning +
                            "frame 3 of 3: f-2.png f-2.ray\n");
  EXPECT_EQ(result.out, "");
}

TEST_F(RenderCommand, KeepsQuietOffATerminal) {
  const ProcessResult result =
      Render({"--size", "64x48", "--frames", "3", "--bmp", "f-%d.bmp", "--png", "f-%d.png"});

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ListFolder(folder.path()), "f-0.bmp\nf-0.png\nf-1.bmp\nf-1.png\nf-2.bmp\nf-2.png\n");
}

}  // namespace
