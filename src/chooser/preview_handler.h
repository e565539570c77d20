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

// A picture of one transparent pixel, which shows nothing; the caller owns it.
Fl_Image* NewBlankPreview();
