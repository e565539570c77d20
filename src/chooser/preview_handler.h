// The file chooser's preview of pictures. Once image formats are registered, the chooser
// hands every file it previews to the toolkit's picture readers, which believe whatever a
// file claims: one crafted file in a folder the user browses would crash the program, freeze
// it for minutes or make it take gigabytes.
#pragma once

class Fl_Image;

// Puts a handler ahead of the toolkit's picture readers, however often or in whatever order
// this and fl_register_images() are called. A file in any picture format the toolkit knows
// is read once (up to previewMaxBytes), checked with CheckPicture and decoded only when it
// passes, from the very bytes that were checked; anything doubtful, and GIF and the portable
// anymaps, preview as a blank picture. Files in no picture format are left to the chooser.
void GuardPicturePreviews();
// Whether GuardPicturePreviews has been called: from then on the chooser previews pictures.
bool PicturePreviewsOn();

// The preview of the regular file open on fd, read with pread alone, as the handler would
// give it: the picture when the file passes the checks, a blank picture when it is in a
// picture format but doubtful; null when it is in no picture format. The caller owns it.
Fl_Image* ReadPicturePreview(int fd);

// A picture of one transparent pixel, which shows nothing; the caller owns it.
Fl_Image* NewBlankPreview();
