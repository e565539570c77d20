#include "chooser/chooser_preview_guard.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Shared_Image.H>
#include <FL/Fl_Window.H>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "chooser/chooser_name_input.h"
#include "chooser/preview_handler.h"

namespace {

// A blank picture filed in the shared cache under a file's name. Its first reference is the
// guard's, so the chooser releasing its own never removes it.
class BlankPreview : public Fl_Shared_Image {
 public:
  static Fl_Shared_Image* FileUnder(const char* name) {
    // A picture the chooser still shows under that name is kept instead: one entry a name.
    if (Fl_Shared_Image* cached = find(name)) return cached;
    BlankPreview* blank = new BlankPreview(name);
    blank->add();
    return blank;
  }

 private:
  explicit BlankPreview(const char* name) : Fl_Shared_Image(name, Picture()) {}
  // Shared by every blank and never freed: the cache does not own a picture given to it.
  static Fl_Image* Picture() {
    static Fl_Image* const picture = NewBlankPreview();
    return picture;
  }
};

// Whether the toolkit would read the regular file name with its XBM or XPM reader: it does
// for a file that starts with "#define" or "/* XPM */", before asking the handlers.
bool ReadBeforeHandlers(const char* name) {
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  char start[9];
  std::size_t length = 0;
  struct stat status;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    while (length < sizeof start) {
      const ssize_t got = read(fd, start + length, sizeof start - length);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      length += static_cast<std::size_t>(got);
    }
  }
  close(fd);
  return (length >= 7 && std::memcmp(start, "#define", 7) == 0) ||
         (length >= 9 && std::memcmp(start, "/* XPM */", 9) == 0);
}

struct Identity {
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  timespec changed = {0, 0};

  bool operator==(const Identity& other) const {
    return name == other.name && device == other.device && inode == other.inode &&
           size == other.size && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
  }
};

// The file looked at last: the same file under the same name is not read again.
Identity lastSeen;
// The blanks filed so far, one for each name that held an XPM or XBM file when looked at.
std::vector<Fl_Shared_Image*> blanks;

// The name field of the file chooser seen last; the toolkit clears it if the chooser goes.
Fl_Widget* nameField = nullptr;

// Looks at the file the chooser would preview. The chooser previews from a timer, from its
// name field's callback and from its own code before it shows itself, and it always lets the
// toolkit run its checks (Fl::check) just before it reads the file; so this runs as one of
// those checks, and after every event, which may change the name.
void LookAtChoice(void*) {
  if (Fl_Window* modal = Fl::modal()) {
    Fl_Widget* field = FindNameField(modal);
    if (field && field != nameField) {
      if (nameField) Fl::release_widget_pointer(nameField);
      nameField = field;
      Fl::watch_widget_pointer(nameField);
    }
  }
  // The chooser stays after it closes and previews its last name again when next opened.
  if (!nameField) return;
  const char* name = static_cast<Fl_File_Input*>(nameField)->value();
  if (name && *name) GuardPreviewOf(name);
}

Fl_Event_Dispatch earlierDispatch = nullptr;

int DispatchThenLook(int event, Fl_Window* window) {
  const int handled = earlierDispatch ? earlierDispatch(event, window) : Fl::handle_(event, window);
  LookAtChoice(nullptr);
  return handled;
}

}  // namespace

void GuardPreviewOf(const char* name) {
  Identity seen;
  seen.name = name;
  struct stat status;
  // The chooser previews regular files only.
  const bool regular = stat(name, &status) == 0 && S_ISREG(status.st_mode);
  if (regular) {
    seen.device = status.st_dev;
    seen.inode = status.st_ino;
    seen.size = status.st_size;
    seen.changed = status.st_mtim;
  }
  if (seen == lastSeen) return;
  lastSeen = seen;

  const bool guard = regular && ReadBeforeHandlers(name);
  for (auto blank = blanks.begin(); blank != blanks.end(); ++blank) {
    if (std::strcmp((*blank)->name(), name) != 0) continue;
    if (guard) return;
    (*blank)->release();
    blanks.erase(blank);
    return;
  }
  if (guard) blanks.push_back(BlankPreview::FileUnder(name));
}

void GuardChooserPreviews() {
  static bool guarding = false;
  if (guarding) return;
  guarding = true;
  Fl::add_check(LookAtChoice);
  earlierDispatch = Fl::event_dispatch();
  Fl::event_dispatch(DispatchThenLook);
}
