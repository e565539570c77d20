// The File menu's real file choosers previewing a folder someone filled with crafted pictures,
// or one where a file keeps turning into a pipe: lines picked in the list as a click picks
// them, a name typed and confirmed with Enter. The pictures carry the names the choosers list,
// whatever they hold, since the toolkit picks its reader by content. Each crashed or stopped
// the program before.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Shared_Image.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "app/modeler_application.h"
#include "app/modeler_windows.h"
#include "formats/bmp_writer.h"
#include "support/gl_test_window.h"
#include "support/temp_folder.h"
#include "support/test_application.h"
#include "view/modeler_view.h"
#include "view/orbit_camera.h"

namespace {

// Toolkit readers that believe the sizes a file claims, and what each was given.
const std::string xpm =  // a colour count that wraps the reader's line count around
    "/* XPM */\nstatic char *x[] = {\n\"4 3 2147483647 1\",\n\"a c #000000\",\n\"aaaa\",\n"
    "\"aaaa\",\n\"aaaa\"\n};\n";
const std::string xbm = "#define x_width 200000\n#define x_height 200000\nstatic char x[]={0};\n";
const std::string gif = std::string("GIF89a\xff\xff\xff\xff", 10) + std::string(24, '\0') + ";";

// An 8-bit BMP whose colour count overruns the reader's table of 256 on the stack.
std::string ManyColoursBmp() {
  std::string out(2048, '\x01');
  auto put = [&out](std::size_t at, unsigned value) {
    for (int i = 0; i < 4; i++) out[at + i] = static_cast<char>(value >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put(2, 2048);          // file size
  put(6, 0);             // reserved
  put(10, 54);           // where the pixels are
  put(14, 40);           // header size
  put(18, 4);            // width
  put(22, 3);            // height
  put(26, 1 | 8 << 16);  // one plane, 8 bits
  for (std::size_t at = 30; at < 46; at += 4) put(at, 0);
  put(46, 0x7fffffff);  // colours used
  put(50, 0);
  return out;
}

// A PNG header that claims 2^31 - 1 pixels each way, with nothing to show for it.
std::string HugePng() {
  const std::string none(4, '\0');  // a length of 0, or a checksum nobody reads
  return std::string("\x89PNG\r\n\x1a\n\0\0\0\15IHDR", 16) +
         std::string("\x7f\xff\xff\xff\x7f\xff\xff\xff\x08\x02\0\0\0", 13) + none + none + "IDAT" +
         none + none + "IEND" + none;
}

bool IsList(Fl_Widget* widget, const char*) {
  return dynamic_cast<Fl_File_Browser*>(widget) != nullptr;
}
bool IsNameField(Fl_Widget* widget, const char*) {
  return dynamic_cast<Fl_File_Input*>(widget) != nullptr;
}
bool IsLabelled(Fl_Widget* widget, const char* label) {
  return widget->label() && std::strcmp(widget->label(), label) == 0;
}

Fl_Widget* FindWidget(Fl_Group* group, bool (*match)(Fl_Widget*, const char*),
                      const char* label = nullptr) {
  for (int i = 0; i < group->children(); i++) {
    Fl_Widget* child = group->child(i);
    if (match(child, label)) return child;
    if (Fl_Group* inner = child->as_group()) {
      if (Fl_Widget* found = FindWidget(inner, match, label)) return found;
    }
  }
  return nullptr;
}

bool Showing(Fl_Widget* widget, const char* image) {
  return widget->image() == reinterpret_cast<const Fl_Image*>(image);
}

// Whether the open chooser's preview shows the picture cached under path.
bool PreviewShows(void* data) {
  const std::string* path = static_cast<const std::string*>(data);
  Fl_Shared_Image* cached = Fl_Shared_Image::find(path->c_str());
  if (!cached) return false;
  const bool shown =
      Fl::modal() && FindWidget(Fl::modal(), Showing, reinterpret_cast<const char*>(cached));
  cached->release();
  return shown;
}

// A step of a script, run in the chooser once it is open.
struct ChooserStep {
  void (*run)(void* data);
  void* data;
};

// Every step works in the working folder, where the test made its files. A chooser opened
// earlier in the process opens in the folder it was last in, as it does for a person, who
// then goes to the folder first.
void RunStepOnce(void* data) {
  Fl::remove_idle(RunStepOnce, data);
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder)) {
    static_cast<Fl_File_Chooser*>(Fl::modal()->user_data())->directory(folder);
  }
  const ChooserStep* step = static_cast<const ChooserStep*>(data);
  step->run(step->data);
}

// A person clicks in a chooser once it is on the screen, and the toolkit hands the click on
// only after its checks have run, where the program sees to a new chooser (the folder it
// opens in, its preview). A timeout runs before those checks, and on a late machine it runs
// again at once, in the same turn; idle work runs after them. So the step waits for the
// chooser to be shown, then runs as idle work.
void AwaitChooser(void* data) {
  Fl_Window* chooser = Fl::modal();
  if (!chooser || !chooser->shown()) {
    Fl::repeat_timeout(0.05, AwaitChooser, data);
    return;
  }
  Fl::add_idle(RunStepOnce, data);
}

// Runs step in the next chooser that opens, once the program has seen to it.
void WhenChooserOpens(ChooserStep* step) {
  Fl::add_timeout(0.0, AwaitChooser, step);
}

// The longest a preview may take on a loaded machine; it comes a second after a click.
const double previewWait = 60.0;

struct Seen {
  bool previewed;
  int width, height;
};

// What to do in a chooser once it is open: pick these lines one after the other, waiting
// each time for the preview; then type a name and press Enter, or press Cancel.
struct Script {
  std::vector<std::string> lines;
  std::string typed;  // empty: Cancel
  std::vector<Seen> seen;
};

void RunScript(void* data) {
  Script* script = static_cast<Script*>(data);
  Fl_Window* chooser = Fl::modal();
  auto* list = static_cast<Fl_File_Browser*>(FindWidget(chooser, IsList));
  auto* field = static_cast<Fl_File_Input*>(FindWidget(chooser, IsNameField));
  // The user's preferences may have turned the preview off.
  auto* preview = static_cast<Fl_Check_Button*>(FindWidget(chooser, IsLabelled, "Preview"));
  if (preview && !preview->value()) {
    preview->value(1);
    preview->do_callback();
  }
  for (const std::string& line : script->lines) {
    Seen seen = {false, 0, 0};
    for (int i = 1; list && field && i <= list->size(); i++) {
      if (!list->text(i) || line != list->text(i)) continue;
      list->deselect();
      list->select(i);
      list->do_callback();
      const std::string path = field->value();
      seen.previewed = WaitFor(PreviewShows, const_cast<std::string*>(&path), previewWait);
      if (Fl_Shared_Image* shown = Fl_Shared_Image::find(path.c_str())) {
        seen.width = shown->w();
        seen.height = shown->h();
        shown->release();
      }
    }
    script->seen.push_back(seen);
  }
  if (script->typed.empty()) {
    if (Fl_Widget* cancel = FindWidget(chooser, IsLabelled, "Cancel")) cancel->do_callback();
  } else if (field) {
    // Enter in the name field previews the file, then closes the chooser with it.
    field->value(script->typed.c_str());
    Fl::e_keysym = FL_Enter;
    field->do_callback();
  }
}

void ExpectSeen(const std::vector<std::string>& lines, const std::vector<Seen>& seen,
                const std::string& blankUnless, int width, int height) {
  ASSERT_EQ(seen.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); i++) {
    SCOPED_TRACE(lines[i]);
    EXPECT_TRUE(seen[i].previewed);
    const bool sound = lines[i] == blankUnless;
    EXPECT_EQ(seen[i].width, sound ? width : 1);
    EXPECT_EQ(seen[i].height, sound ? height : 1);
  }
}

}  // namespace

TEST(ChooserPreview, CraftedPicturesPreviewBlankInEveryChooser) {
  // The chooser keeps its preferences, Preview on or off, in the home folder: keep them out
  // of the user's.
  TempFolder home;
  setenv("HOME", home.path().c_str(), 1);
  StartTestApplication();
  ModelerWindows* windows = TestWindows();
  OrbitCamera* camera = windows->view->camera;
  DrawPending();
  TempFolder folder;
  char previousFolder[PATH_MAX];
  ASSERT_NE(getcwd(previousFolder, sizeof previousFolder), nullptr);
  // The choosers open in the working folder.
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  for (const char* extension : {".bmp", ".pos"}) {
    WriteFile(folder.Path(std::string("colours") + extension), xpm);
    WriteFile(folder.Path(std::string("huge-bits") + extension), xbm);
    WriteFile(folder.Path(std::string("many-colours") + extension), ManyColoursBmp());
    WriteFile(folder.Path(std::string("huge-png") + extension), HugePng());
    WriteFile(folder.Path(std::string("huge-gif") + extension), gif);
  }
  WriteFile(folder.Path("typed.pos"), xpm);
  const unsigned char grey[3 * 2 * 3] = {};
  ASSERT_TRUE(WriteBmpFile(folder.Path("shot.bmp").c_str(), 3, 2, grey));

  // Save Bitmap File registers the image formats; its chooser previews every picture.
  Script bitmap;
  bitmap.lines = {"colours.bmp",  "huge-bits.bmp", "many-colours.bmp",
                  "huge-png.bmp", "huge-gif.bmp",  "shot.bmp"};
  ChooserStep bitmapStep = {RunScript, &bitmap};
  WhenChooserOpens(&bitmapStep);
  SaveBitmapFile(windows->menuBar, nullptr);
  ExpectSeen(bitmap.lines, bitmap.seen, "shot.bmp", 3, 2);

  // Any chooser after it previews them too; a name typed and confirmed is previewed before
  // the chooser closes, and then cannot be read as a position file.
  Script position;
  position.lines = {"colours.pos", "huge-bits.pos", "many-colours.pos"};
  position.typed = folder.Path("typed.pos");
  ChooserStep positionStep = {RunScript, &position};
  WhenChooserOpens(&positionStep);
  testing::internal::CaptureStderr();
  LoadPositionFile(windows->menuBar, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: couldn't read position file " + position.typed + "\n");
  ExpectSeen(position.lines, position.seen, "", 0, 0);
  EXPECT_FALSE(camera->dirty);

  ASSERT_EQ(chdir(previousFolder), 0);
}

namespace {

// Keeps replacing the file at path by a regular file holding content and then by a new pipe,
// from a process of its own, until it goes out of scope: each time in one rename(), and each
// time by unlinking it and making the new one, so that for a moment there is nothing.
class SwapLoop {
 public:
  SwapLoop(const std::string& path, const std::string& content) {
    const std::string source = path + ".content", file = path + ".file", pipe = path + ".pipe";
    WriteFile(source, content);
    child_ = fork();
    if (child_ != 0) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (;;) {
      // A hard link of the content is a new regular file as quickly as one can be made.
      link(source.c_str(), file.c_str());
      rename(file.c_str(), path.c_str());
      mkfifo(pipe.c_str(), 0600);
      rename(pipe.c_str(), path.c_str());
      unlink(path.c_str());
      link(source.c_str(), path.c_str());
      unlink(path.c_str());
      mkfifo(path.c_str(), 0600);
    }
  }
  ~SwapLoop() {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  bool running() const { return child_ > 0; }

 private:
  pid_t child_;
};

// The box where the chooser shows its preview: the one plain box beside its list.
Fl_Box* PreviewBox(Fl_Window* chooser) {
  Fl_Widget* list = FindWidget(chooser, IsList);
  Fl_Group* pane = list ? list->parent() : nullptr;
  for (int i = 0; pane && i < pane->children(); i++) {
    if (pane->child(i) != list) return dynamic_cast<Fl_Box*>(pane->child(i));
  }
  return nullptr;
}

const char notYet[] = "(not previewed yet)";

bool Previewed(void* data) {
  const Fl_Box* box = static_cast<const Fl_Box*>(data);
  return !box->label() || std::strcmp(box->label(), notYet) != 0;
}

struct Clicks {
  std::string swapped;             // the file to keep swapping once the chooser has listed it
  std::vector<std::string> lines;  // clicked in turn, each left until its preview shows
  int toggles = 0;                 // then Preview turned off and on again, so many times
  int previews = 0;
};

// Once the chooser has listed its files (a file renamed meanwhile may be missed), starts
// swapping the one file and clicks the lines one after the other as a person does, waiting
// each time until the chooser has previewed the line (it waits a second after a click); then
// clicks Preview off and on again, which previews the last line at once each time; then
// cancels.
void ClickLines(void* data) {
  Clicks* clicks = static_cast<Clicks*>(data);
  Fl_Window* chooser = Fl::modal();
  auto* list = static_cast<Fl_File_Browser*>(FindWidget(chooser, IsList));
  auto* preview = static_cast<Fl_Check_Button*>(FindWidget(chooser, IsLabelled, "Preview"));
  Fl_Box* box = PreviewBox(chooser);
  ASSERT_TRUE(list && preview && box);
  const std::string path =
      std::string(static_cast<Fl_File_Chooser*>(chooser->user_data())->directory()) + "/" +
      clicks->swapped;
  SwapLoop swapping(path, ReadFile(path));
  ASSERT_TRUE(swapping.running());
  if (!preview->value()) {
    preview->value(1);
    preview->do_callback();
  }
  for (const std::string& line : clicks->lines) {
    for (int i = 1; i <= list->size(); i++) {
      if (!list->text(i) || line != list->text(i)) continue;
      // Only to see when the preview comes: every preview sets the box's label.
      box->label(notYet);
      list->deselect();
      list->select(i);
      list->do_callback();
      if (WaitFor(Previewed, box, previewWait)) clicks->previews++;
    }
  }
  for (int i = 0; i < clicks->toggles; i++) {
    for (int on : {0, 1}) {
      preview->value(on);
      preview->do_callback();
      Fl::check();
    }
  }
  if (Fl_Widget* cancel = FindWidget(chooser, IsLabelled, "Cancel")) cancel->do_callback();
}

extern "C" void ChooserBlocked(int) {
  const char message[] = "the chooser stopped: the test still runs after 5 minutes\n";
  if (write(2, message, sizeof message - 1) < 0) {
  }
  _exit(1);
}

}  // namespace

// A file swapped for a pipe while the chooser looks at it: one click on another file, one
// on the file, again, then Preview off and on many times, in the Open Position chooser (no
// picture previews yet) and in the Save Bitmap chooser. No preview may wait for a writer of
// the pipe.
TEST(ChooserPreview, AFileSwappedForAPipeNeverStopsTheChooser) {
  // The chooser keeps its preferences, Preview on or off, in the home folder: keep them out
  // of the user's.
  TempFolder home;
  setenv("HOME", home.path().c_str(), 1);
  StartTestApplication();
  ModelerWindows* windows = TestWindows();
  DrawPending();
  TempFolder folder;
  char previousFolder[PATH_MAX];
  ASSERT_NE(getcwd(previousFolder, sizeof previousFolder), nullptr);
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  const unsigned char grey[3 * 2 * 3] = {};
  ASSERT_TRUE(WriteBmpFile(folder.Path("other.bmp").c_str(), 3, 2, grey));
  WriteFile(folder.Path("other.pos"), "0.2 3.141593 -50 0 0 0 0\n");
  signal(SIGALRM, ChooserBlocked);
  // Far beyond a loaded machine's time, a preview that never comes included.
  alarm(300);

  const struct {
    const char* extension;
    void (*command)(Fl_Widget*, void*);
  } choosers[] = {{".pos", LoadPositionFile}, {".bmp", SaveBitmapFile}};
  for (const auto& chooser : choosers) {
    SCOPED_TRACE(chooser.extension);
    const std::string race = std::string("race") + chooser.extension;
    const std::string other = std::string("other") + chooser.extension;
    // The file that keeps turning into a pipe is a copy of the other one in between.
    WriteFile(folder.Path(race), ReadFile(folder.Path(other)));
    Clicks clicks;
    clicks.swapped = race;
    clicks.lines = {other, race, other, race};
    clicks.toggles = 200;
    ChooserStep step = {ClickLines, &clicks};
    WhenChooserOpens(&step);
    chooser.command(windows->menuBar, nullptr);
    EXPECT_EQ(clicks.previews, static_cast<int>(clicks.lines.size()));
  }
  alarm(0);
  ASSERT_EQ(chdir(previousFolder), 0);
}
