// The File commands on the real application: through their menu callbacks with the
// chooser answered by the test, the bitmap against the GL view, and saves that fail.
#include "app/file_commands.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Shared_Image.H>
#include <FL/Fl_Window.H>
#include <FL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/modeler_application.h"
#include "app/modeler_windows.h"
#include "formats/bmp_writer.h"
#include "saving/atomic_file.h"
#include "support/bmp_decode.h"
#include "support/fake_dialogs.h"
#include "support/gl_test_window.h"
#include "support/temp_folder.h"
#include "support/test_application.h"
#include "support/write_failures.h"
#include "view/modeler_view.h"
#include "view/orbit_camera.h"

namespace {

class FileCommands : public testing::Test {
 protected:
  void SetUp() override {
    app = StartTestApplication();
    windows = TestWindows();
    camera = windows->view->camera;
    DrawPending();
  }

  ModelerApplication* app;
  ModelerWindows* windows;
  OrbitCamera* camera;
  TempFolder folder;
};

// --- The four commands through their menu callbacks ---

struct CommandCase {
  const char* name;
  void (*callback)(Fl_Widget*, void*);
  const char* title;
  const char* pattern;
  bool loads;             // reads the chosen file instead of writing it
  const char* signature;  // how a file written by the command begins
};

const CommandCase commandCases[] = {
    {"SaveRaytracerFile", SaveRaytracerFile, "Save RAY File", "*.ray", false, "KRV-raytracer"},
    {"SaveBitmapFile", SaveBitmapFile, "Save BMP File", "*.bmp", false, "BM"},
    {"LoadPositionFile", LoadPositionFile, "Open .pos File", "*.pos", true, nullptr},
    {"SavePositionFile", SavePositionFile, "Save .pos File", "*.pos", false, "0.200000 3.141593"},
};

void PrintTo(const CommandCase& test, std::ostream* out) {
  *out << test.name;
}

// The width the chooser's preview gives a small bitmap while the chooser is open; the bitmap's
// own chooser has image formats registered.
std::string picturePath;
int pictureWidthWhileChoosing = 0;
void TryPreviewingPicture() {
  Fl_Shared_Image* image = Fl_Shared_Image::get(picturePath.c_str());
  pictureWidthWhileChoosing = image ? image->w() : 0;
  if (image) image->release();
}

class FileCommandCallback : public FileCommands, public testing::WithParamInterface<CommandCase> {
 protected:
  // Runs the command as the menu does, with the chooser answered by dialogs.
  std::string RunFromMenu(FakeDialogs& dialogs) {
    picturePath = folder.Path("red.bmp");
    const unsigned char red[2 * 3 * 3] = {255, 0, 0, 255, 0, 0, 255, 0, 0,
                                          255, 0, 0, 255, 0, 0, 255, 0, 0};
    EXPECT_TRUE(WriteBmpFile(picturePath.c_str(), 3, 2, red));
    dialogs.duringChooser = TryPreviewingPicture;
    testing::internal::CaptureStderr();
    GetParam().callback(windows->menuBar, nullptr);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(dialogs.titles, std::vector<std::string>{GetParam().title});
    EXPECT_EQ(dialogs.patterns, std::vector<std::string>{GetParam().pattern});
    EXPECT_EQ(dialogs.alerts, std::vector<std::string>{});
    // Images must be known to the chooser's preview before it opens.
    if (GetParam().callback == SaveBitmapFile) {
      EXPECT_EQ(pictureWidthWhileChoosing, 3);
    }
    std::remove(picturePath.c_str());
    return errors;
  }
};

TEST_P(FileCommandCallback, CancelChangesNothing) {
  const OrbitCamera before = *camera;
  double values[14];
  for (int i = 0; i < 14; i++) values[i] = app->ControlValue(i);
  FakeDialogs dialogs;

  EXPECT_EQ(RunFromMenu(dialogs), "") << "no scene was begun, no file read";

  EXPECT_EQ(camera->elevation, before.elevation);
  EXPECT_EQ(camera->azimuth, before.azimuth);
  EXPECT_EQ(camera->dolly, before.dolly);
  EXPECT_EQ(camera->target.z, before.target.z);
  EXPECT_FALSE(camera->dirty);
  for (int i = 0; i < 14; i++) EXPECT_EQ(app->ControlValue(i), values[i]) << i;
  EXPECT_EQ(windows->view->damage(), 0);
}

TEST_P(FileCommandCallback, UsesThePathAsChosen) {
  FakeDialogs dialogs;
  dialogs.answerIsCancel = false;
  dialogs.answer = folder.Path("pose");  // no extension is added
  if (GetParam().loads) WriteFile(dialogs.answer, "0.5 1 -40 0 0 0 0\n2 45\n");

  RunFromMenu(dialogs);

  EXPECT_EQ(ListFolder(folder.path()), "pose\n");
  if (GetParam().loads) {
    EXPECT_FLOAT_EQ(camera->elevation, 0.5f);
    EXPECT_EQ(app->ControlValue(2), 45);
  } else {
    const std::string signature = GetParam().signature;
    EXPECT_EQ(ReadFile(dialogs.answer).substr(0, signature.size()), signature);
  }
}

INSTANTIATE_TEST_SUITE_P(Menu, FileCommandCallback, testing::ValuesIn(commandCases),
                         [](const testing::TestParamInfo<CommandCase>& info) {
                           return std::string(info.param.name);
                         });

// --- The bitmap of the real view ---

bool ViewHasSize(void* data) {
  const int* size = static_cast<const int*>(data);
  ModelerView* view = TestWindows()->view;
  return view->w() == size[0] && view->h() == size[1];
}

// The view's back buffer as RGB rows, bottom row first, read as RGBA with the default
// pack settings: a path of its own, so a wrong pack setting in the command shows.
std::vector<unsigned char> ReadViewPixels(ModelerView* view) {
  view->make_current();
  view->draw();
  std::vector<unsigned char> rgba(static_cast<std::size_t>(view->w()) * view->h() * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, view->w(), view->h(), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<unsigned char> rgb;
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i + 3]);
  return rgb;
}

class SavedBitmap : public FileCommands,
                    public testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(SavedBitmap, IsTheViewPixelForPixel) {
  int size[2] = {std::get<0>(GetParam()), std::get<1>(GetParam())};
  windows->modelWindow->size(size[0], size[1]);
  ASSERT_TRUE(WaitFor(ViewHasSize, size));
  DrawPending();
  const std::string path = folder.Path("view.bmp");

  ASSERT_TRUE(ExportBitmap(windows, path.c_str()));

  const std::string bytes = ReadFile(path);
  const std::size_t stride = (3 * size[0] + 3) / 4 * 4;
  EXPECT_EQ(bytes.size(), 54 + stride * size[1]);
  const std::vector<unsigned char> saved = DecodeBmpPixels(bytes);
  const std::vector<unsigned char> shown = ReadViewPixels(windows->view);
  ASSERT_EQ(saved.size(), shown.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < saved.size(); i += 3) {
    if (!std::equal(&saved[i], &saved[i + 3], &shown[i])) differing++;
  }
  EXPECT_EQ(differing, 0u) << "pixels differ from the view";
  // The figure and the slab are in the picture, not just the background.
  std::size_t background = 0;
  for (std::size_t i = 0; i < shown.size(); i += 3) {
    if (std::equal(&shown[i], &shown[i + 3], &shown[0])) background++;
  }
  EXPECT_LT(background, shown.size() / 3 * 9 / 10);
}

// The model window's starting size, and one whose rows need pad bytes.
INSTANTIATE_TEST_SUITE_P(ViewSizes, SavedBitmap,
                         testing::Values(std::make_tuple(800, 600), std::make_tuple(801, 451)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
                           return std::to_string(std::get<0>(info.param)) + "x" +
                                  std::to_string(std::get<1>(info.param));
                         });

std::string CommandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[65536];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    pclose(pipe);
  }
  return output;
}

TEST_F(FileCommands, SavedBitmapIsReadByImageMagick) {
  if (access("/usr/bin/identify", X_OK) != 0) {
    GTEST_SKIP() << "ImageMagick is not installed";
  }
  const std::string path = folder.Path("view.bmp");
  ASSERT_TRUE(ExportBitmap(windows, path.c_str()));

  // BMP3: the Windows bitmap with the 40-byte info header.
  EXPECT_EQ(CommandOutput("/usr/bin/identify -format '%m %w %h' '" + path + "'"), "BMP3 800 600");
  // ImageMagick gives the rows top first; the file keeps them bottom first.
  const std::string topFirst = CommandOutput("/usr/bin/convert '" + path + "' -depth 8 rgb:-");
  const std::vector<unsigned char> bottomFirst = DecodeBmpPixels(ReadFile(path));
  ASSERT_EQ(topFirst.size(), bottomFirst.size());
  const std::size_t row = 800 * 3;
  for (std::size_t y = 0; y < 600; y++) {
    ASSERT_EQ(topFirst.compare(y * row, row,
                               reinterpret_cast<const char*>(&bottomFirst[(599 - y) * row]), row),
              0)
        << "row " << y << " from the top";
  }
}

// --- Saves that fail ---

struct SaveCommand {
  const char* name;
  bool (*save)(ModelerWindows* windows, const char* path);
};

enum class Failure { MissingFolder, PathIsFolder, ReadOnlyFolder, FullDisk, FileTooLarge, DevFull };

const char* const failureNames[] = {"MissingFolder", "PathIsFolder", "ReadOnlyFolder",
                                    "FullDisk",      "FileTooLarge", "DevFull"};

const char openingMessage[] = "Error opening file.";
const char diskFullMessage[] =
    "Error writing file: No space left on device. Any earlier file of that name was kept as "
    "it was.";
const char tooLargeMessage[] =
    "Error writing file: File too large. Any earlier file of that name was kept as it was.";

class SaveFailure : public FileCommands,
                    public testing::WithParamInterface<std::tuple<SaveCommand, Failure>> {};

TEST_P(SaveFailure, TellsTheUserAndKeepsTheEarlierFile) {
  const SaveCommand command = std::get<0>(GetParam());
  const Failure failure = std::get<1>(GetParam());
  const std::string disk = folder.Path("disk");
  ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
  std::string path = disk + "/target";
  bool earlierFile = true;
  std::string message = openingMessage;
  std::unique_ptr<PrivateTmpfs> tmpfs;
  switch (failure) {
    case Failure::MissingFolder:
      path = disk + "/missing/target";
      earlierFile = false;
      break;
    case Failure::PathIsFolder:
      path = disk;
      earlierFile = false;
      break;
    case Failure::ReadOnlyFolder:
    case Failure::FullDisk:
      tmpfs = std::make_unique<PrivateTmpfs>(disk);
      if (!tmpfs->mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
      }
      break;
    case Failure::FileTooLarge:
      message = tooLargeMessage;
      break;
    case Failure::DevFull:
      path = "/dev/full";
      earlierFile = false;
      message = diskFullMessage;
      break;
  }
  if (earlierFile) WriteFile(path, "earlier content\n");
  if (failure == Failure::ReadOnlyFolder) {
    ASSERT_TRUE(tmpfs->MakeReadOnly());
  }
  if (failure == Failure::FullDisk) {
    tmpfs->Fill();
    message = diskFullMessage;
  }
  const std::string listing = failure == Failure::FullDisk ? "filler\ntarget\n"
                              : earlierFile                ? "target\n"
                                                           : "";
  FakeDialogs dialogs;
  // What the save left that it should not have; empty when all is as it should be.
  auto wrong = [&](bool saved) {
    std::string what;
    if (saved) what += "the save succeeded\n";
    if (dialogs.alerts != std::vector<std::string>{message}) {
      what += "alerts:";
      for (const std::string& alert : dialogs.alerts) what += " [" + alert + "]";
      what += "\n";
    }
    if (earlierFile && ReadFile(path) != "earlier content\n") what += "the earlier file changed\n";
    if (ListFolder(disk) != listing) what += "the folder holds " + ListFolder(disk);
    return what;
  };

  if (failure == Failure::FileTooLarge) {
    // A write past the limit raises SIGXFSZ, whose default action ends the process; so the
    // save runs in a child process that keeps that action.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
          LimitFileSize(100);
          const std::string what = wrong(command.save(windows, path.c_str()));
          std::fputs(what.c_str(), stderr);
          std::exit(what.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  } else {
    EXPECT_EQ(wrong(command.save(windows, path.c_str())), "");
  }
}

void PrintTo(const SaveCommand& command, std::ostream* out) {
  *out << command.name;
}
void PrintTo(Failure failure, std::ostream* out) {
  *out << failureNames[int(failure)];
}

INSTANTIATE_TEST_SUITE_P(
    Saves, SaveFailure,
    testing::Combine(testing::Values(SaveCommand{"Scene", ExportRayScene},
                                     SaveCommand{"Bitmap", ExportBitmap},
                                     SaveCommand{"Position", SavePosition}),
                     testing::Values(Failure::MissingFolder, Failure::PathIsFolder,
                                     Failure::ReadOnlyFolder, Failure::FullDisk,
                                     Failure::FileTooLarge, Failure::DevFull)),
    [](const testing::TestParamInfo<std::tuple<SaveCommand, Failure>>& info) {
      return std::string(std::get<0>(info.param).name) + failureNames[int(std::get<1>(info.param))];
    });

// The longest path the system takes, whose temporary file's name beside it is longer still:
// each save writes its file there and leaves nothing else.
TEST_F(FileCommands, SavesAtAPathAsLongAsTheSystemTakes) {
  const SaveCommand commands[] = {
      {"Scene", ExportRayScene}, {"Bitmap", ExportBitmap}, {"Position", SavePosition}};
  for (const SaveCommand& command : commands) {
    SCOPED_TRACE(command.name);
    const std::string path = folder.LongestPath(std::string(".") + command.name);
    FakeDialogs dialogs;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(command.save(windows, path.c_str()));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(dialogs.alerts, std::vector<std::string>{});
    EXPECT_FALSE(ReadFile(path).empty());
  }
  // The three files, and no temporary file beside them.
  const std::string path = folder.LongestPath(".Scene");
  const std::string listing = ListFolder(path.substr(0, path.rfind('/')));
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 3) << listing;
}

// --- Saves into a pipe ---

// A bitmap is much more than a pipe holds, so the reader's doings decide how the save ends.
struct PipeCase {
  const char* name;
  bool reader;
  PipeReader::Behaviour behaviour;
  const char* alert;  // null: saved
};

const PipeCase pipeCases[] = {
    {"NobodyReads", false, PipeReader::ReadsAll, openingMessage},
    {"ReaderTakesEverything", true, PipeReader::ReadsAll, nullptr},
    {"ReaderLeaves", true, PipeReader::LeavesAfter100Bytes,
     "Error writing file: Broken pipe. Any earlier file of that name was kept as it was."},
    {"ReaderStopsTaking", true, PipeReader::NeverReads,
     "Error writing file: Connection timed out. Any earlier file of that name was kept as it "
     "was."},
};

void PrintTo(const PipeCase& test, std::ostream* out) {
  *out << test.name;
}

class BitmapIntoAPipe : public FileCommands, public testing::WithParamInterface<PipeCase> {};

// In a child process that keeps the default action of SIGPIPE, which would end it, and that
// an alarm ends if the save hangs; the program must go on, and the next save work. A reader
// that stops meets limits lowered for the test (the formats tests wait out the real ones).
TEST_P(BitmapIntoAPipe, FinishesOrFailsWithAnAlertAndTheProgramGoesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const PipeCase& test = GetParam();
  const std::string pipe = folder.Path("view.bmp");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EXIT(
      {
        alarm(120);
        if (test.behaviour == PipeReader::NeverReads) {
          AtomicFile::SetReaderLimits(std::chrono::milliseconds(100),
                                      std::chrono::milliseconds(100));
        }
        std::unique_ptr<PipeReader> reader;
        if (test.reader) reader = std::make_unique<PipeReader>(pipe, test.behaviour);
        FakeDialogs dialogs;
        std::string what;
        const bool saved = ExportBitmap(windows, pipe.c_str());
        if (saved != !test.alert) what += saved ? "saved\n" : "not saved\n";
        const std::vector<std::string> alerts =
            test.alert ? std::vector<std::string>{test.alert} : std::vector<std::string>{};
        if (dialogs.alerts != alerts) {
          what += "alerts:";
          for (const std::string& alert : dialogs.alerts) what += " [" + alert + "]";
          what += "\n";
        }
        if (!test.alert && reader->Received().substr(0, 2) != "BM") what += "no bitmap came\n";
        if (!ExportBitmap(windows, folder.Path("after.bmp").c_str())) what += "next save failed\n";
        std::fputs(what.c_str(), stderr);
        std::exit(what.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Readers, BitmapIntoAPipe, testing::ValuesIn(pipeCases),
                         [](const testing::TestParamInfo<PipeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
