#include "chooser/file_preview.h"

#include <FL/Fl_Shared_Image.H>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "chooser/preview_handler.h"
#include "chooser/text_preview.h"

namespace {

// A preview filed in the shared cache under a file's name, which owns its picture. Its first
// reference is the filer's.
class FiledPreview : public Fl_Shared_Image {
 public:
  static FiledPreview* FileUnder(const char* name, Fl_Image* picture) {
    FiledPreview* filed = new FiledPreview(name, picture);
    filed->add();
    return filed;
  }

  // Takes the preview out of the cache, so that a later one can be filed under the same name,
  // and drops the filer's reference. A chooser that still shows it releases it in time.
  void Withdraw() {
    Fl_Shared_Image** end = images_ + num_images_;
    Fl_Shared_Image** at = std::find(images_, end, this);
    if (at != end) {
      std::memmove(at, at + 1, static_cast<std::size_t>(end - at - 1) * sizeof *at);
      num_images_--;
    }
    release();
  }

 private:
  FiledPreview(const char* name, Fl_Image* picture) : Fl_Shared_Image(name, picture) {
    alloc_image_ = 1;
  }
};

// What a preview was made from: the name, the file that was there, and how it was shown.
struct Identity {
  std::string name;
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  timespec changed = {0, 0};
  bool pictures = false;
  int width = 0, height = 0;

  bool operator==(const Identity& other) const {
    return name == other.name && regular == other.regular && device == other.device &&
           inode == other.inode && size == other.size && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec && pictures == other.pictures &&
           width == other.width && height == other.height;
  }
};

// The file a name stands for; any other kind of file is told from no file at all only by
// not being a regular one, as it is previewed as nothing either way.
void Describe(const struct stat& status, Identity* identity) {
  identity->regular = S_ISREG(status.st_mode);
  identity->device = identity->regular ? status.st_dev : 0;
  identity->inode = identity->regular ? status.st_ino : 0;
  identity->size = identity->regular ? status.st_size : -1;
  identity->changed = identity->regular ? status.st_mtim : timespec{0, 0};
}

// Whether the toolkit would read the file with its XBM or XPM reader: it does for a file that
// starts with "#define" or "/* XPM */", before asking the handlers.
bool ReadBeforeHandlers(int fd) {
  char start[9];
  const ssize_t got = pread(fd, start, sizeof start, 0);
  return (got >= 7 && std::memcmp(start, "#define", 7) == 0) ||
         (got >= 9 && std::memcmp(start, "/* XPM */", 9) == 0);
}

// The preview of the regular file open on fd, as the chooser would show it.
Fl_Image* PreviewOf(int fd, const Identity& identity) {
  if (ReadBeforeHandlers(fd)) return NewBlankPreview();
  if (identity.pictures) {
    if (Fl_Image* picture = ReadPicturePreview(fd)) return picture;
  }
  // The chooser's own size for the text of a preview.
  const int textSize = std::max(6, std::min<int>(FL_NORMAL_SIZE, (identity.height + 20) / 20));
  return ReadTextPreview(fd, identity.width, identity.height, textSize);
}

// The file and the preview filed last: the same file under the same name is not read again.
Identity filedFor;
FiledPreview* filed = nullptr;

}  // namespace

void FilePreviewOf(const char* name, int width, int height) {
  Identity seen;
  seen.name = name;
  seen.pictures = PicturePreviewsOn();
  seen.width = width;
  seen.height = height;
  struct stat status;
  if (stat(name, &status) == 0) Describe(status, &seen);
  if (filed && seen == filedFor) return;

  // Only what was a regular file a moment ago is opened, and without waiting: a pipe put in
  // its place opens at once, and the descriptor tells what was opened.
  Fl_Image* preview = nullptr;
  const int fd = seen.regular ? open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
  if (fd >= 0 && fstat(fd, &status) == 0) {
    Describe(status, &seen);
    if (seen.regular) preview = PreviewOf(fd, seen);
  } else {
    Describe(status = {}, &seen);
  }
  if (fd >= 0) close(fd);
  if (!preview) preview = NewBlankPreview();

  if (filed) filed->Withdraw();
  filed = FiledPreview::FileUnder(name, preview);
  filedFor = seen;
}
