// libFuzzer target for the file chooser's picture preview. Whatever a file holds, asking the
// toolkit's shared picture cache for it as the chooser does, with the program's guards in
// place, must not fault, must stay within the fuzzer's memory and time limits
// (-malloc_limit_mb, -rss_limit_mb, -timeout), and must give the first lines of text for a
// file in no picture format, or a picture of a size the preview allows. The toolkit's own
// decoders run on every file the checks let through.
#include <FL/Fl.H>
#include <FL/Fl_Shared_Image.H>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chooser/file_preview.h"
#include "chooser/picture_check.h"
#include "chooser/preview_handler.h"

namespace {

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "preview fuzzer: %s\n", what);
  std::abort();
}

void Quiet(const char*, ...) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fl::warning = Quiet;
  fl_register_images();
  GuardPicturePreviews();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const PictureCheck check = CheckPicture(data, size);

  // The bytes as a file the chooser could list, named as the chooser names one.
  const int file = memfd_create("picture", MFD_CLOEXEC);
  Check(file >= 0, "no file for the input");
  for (std::size_t put = 0; put < size;) {
    const ssize_t written = write(file, data + put, size - put);
    Check(written > 0, "the input could not be written");
    put += static_cast<std::size_t>(written);
  }
  const std::string name = "/proc/self/fd/" + std::to_string(file);

  // What the chooser's preview does: its checks run, then it asks for the picture and
  // scales one larger than its box.
  FilePreviewOf(name.c_str());
  Fl_Shared_Image* image = Fl_Shared_Image::get(name.c_str());
  Check(image != nullptr, "no preview filed for the file");
  if (image->d() == 0) {
    // The first lines of a file in no picture format, drawn as text.
    Check(check == PictureCheck::NotAPicture, "a file in a picture format previewed as text");
  } else {
    const long long pixels = static_cast<long long>(image->w()) * image->h();
    Check(image->w() >= 1 && image->h() >= 1 && pixels <= previewMaxPixels,
          "a picture of a size the preview does not allow");
    if (check != PictureCheck::Bmp && check != PictureCheck::Png && check != PictureCheck::Jpeg) {
      Check(image->w() == 1 && image->h() == 1, "a picture that did not pass the checks shown");
    }
  }
  if (image->w() > 130 || image->h() > 130) {
    const int width = image->w() >= image->h() ? 130 : 130 * image->w() / image->h();
    const int height = image->w() >= image->h() ? 130 * image->h() / image->w() : 130;
    if (width > 0 && height > 0) {
      // The copy is filed in the cache too: released, not deleted, as the chooser does.
      static_cast<Fl_Shared_Image*>(image->copy(width, height))->release();
    }
  }
  image->release();
  close(file);
  return 0;
}
