#include "chooser/preview_handler.h"

#include <FL/Fl_BMP_Image.H>
#include <FL/Fl_JPEG_Image.H>
#include <FL/Fl_PNG_Image.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Shared_Image.H>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "chooser/picture_check.h"

namespace {

// Copies the first previewMaxBytes of the regular file open on in, from its start, into an
// unnamed file of this process's own, which nobody can change between the check and the
// decoding. -1 when it cannot be read; *size is the number of bytes copied.
int PrivateCopy(int in, std::size_t* size) {
  const int copy = memfd_create("preview", MFD_CLOEXEC);
  std::vector<char> buffer(copy >= 0 ? 1 << 16 : 0);
  *size = 0;
  bool ok = copy >= 0;
  while (ok && *size < previewMaxBytes) {
    const ssize_t got = pread(in, buffer.data(), std::min(buffer.size(), previewMaxBytes - *size),
                              static_cast<off_t>(*size));
    if (got < 0 && errno == EINTR) continue;
    ok = got >= 0;
    for (ssize_t put = 0; ok && put < got;) {
      const ssize_t written = write(copy, buffer.data() + put, static_cast<std::size_t>(got - put));
      ok = written > 0 || (written < 0 && errno == EINTR);
      if (written > 0) put += written;
    }
    if (got <= 0) break;
    *size += static_cast<std::size_t>(got);
  }
  if (!ok && copy >= 0) close(copy);
  return ok ? copy : -1;
}

PictureCheck Check(int copy, std::size_t size) {
  if (size == 0) return PictureCheck::Blank;
  void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, copy, 0);
  if (bytes == MAP_FAILED) return PictureCheck::Blank;
  const PictureCheck check = CheckPicture(static_cast<const unsigned char*>(bytes), size);
  munmap(bytes, size);
  return check;
}

// Decodes the copy with the toolkit's reader for its format, if it passes the check; null
// when it does not or the reader failed after all.
Fl_Image* Decode(int copy, std::size_t size) {
  // The readers take a file name; this one names the copy.
  const std::string name = "/proc/self/fd/" + std::to_string(copy);
  Fl_Image* image = nullptr;
  switch (Check(copy, size)) {
    case PictureCheck::Bmp:
      image = new Fl_BMP_Image(name.c_str());
      break;
    case PictureCheck::Png:
      image = new Fl_PNG_Image(name.c_str());
      break;
    case PictureCheck::Jpeg:
      image = new Fl_JPEG_Image(name.c_str());
      break;
    default:
      return nullptr;
  }
  const long long pixels = static_cast<long long>(image->w()) * image->h();
  if (image->fail() || image->w() <= 0 || image->h() <= 0 || pixels > previewMaxPixels ||
      image->d() < 1 || image->d() > 4) {
    delete image;
    return nullptr;
  }
  return image;
}

// The picture in the regular file open on in, decoded from a private copy of its bytes if
// it passes the check; null when it does not.
Fl_Image* ReadPicture(int in) {
  std::size_t size = 0;
  const int copy = PrivateCopy(in, &size);
  if (copy < 0) return nullptr;
  Fl_Image* image = Decode(copy, size);
  close(copy);
  return image;
}

// Whether previews of pictures are on: once they are, the handler is first in the list.
bool picturesOn = false;

// Asked by the toolkit before its own readers, with the start of the file it read: always 64
// bytes, past the end of a shorter file whatever its buffer held. So they only decide which
// files to claim, as the toolkit's readers would claim them; what to decode is decided on
// the file's bytes as read here.
Fl_Image* PreviewPicture(const char* name, uchar* header, int headerLength) {
  if (CheckPicture(header, static_cast<std::size_t>(headerLength)) == PictureCheck::NotAPicture) {
    return nullptr;
  }
  // O_NONBLOCK: a pipe put in the file's place must not stop the program.
  const int in = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat status;
  Fl_Image* image = nullptr;
  if (in >= 0 && fstat(in, &status) == 0 && S_ISREG(status.st_mode)) image = ReadPicture(in);
  if (in >= 0) close(in);
  return image ? image : NewBlankPreview();
}

// The handler list is the toolkit's own; a subclass may reorder it.
class HandlerOrder : public Fl_Shared_Image {
 public:
  // Handlers are asked in the order they were added, so the others are added again after.
  static void PutFirst(Fl_Shared_Handler first) {
    if (num_handlers_ > 0 && handlers_[0] == first) return;
    const std::vector<Fl_Shared_Handler> others(handlers_, handlers_ + num_handlers_);
    for (Fl_Shared_Handler handler : others) remove_handler(handler);
    add_handler(first);
    for (Fl_Shared_Handler handler : others) add_handler(handler);
  }
};

}  // namespace

void GuardPicturePreviews() {
  HandlerOrder::PutFirst(PreviewPicture);
  picturesOn = true;
}

bool PicturePreviewsOn() {
  return picturesOn;
}

Fl_Image* ReadPicturePreview(int fd) {
  unsigned char header[64];
  const ssize_t got = pread(fd, header, sizeof header, 0);
  if (got <= 0 ||
      CheckPicture(header, static_cast<std::size_t>(got)) == PictureCheck::NotAPicture) {
    return nullptr;
  }
  Fl_Image* image = ReadPicture(fd);
  return image ? image : NewBlankPreview();
}

Fl_Image* NewBlankPreview() {
  static const uchar transparent[4] = {0, 0, 0, 0};
  return new Fl_RGB_Image(transparent, 1, 1, 4);
}
