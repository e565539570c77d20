// The file chooser's preview of one file, made by the program from a descriptor it opened
// without waiting and checked to be a regular file, and filed in the toolkit's cache of shared
// pictures under the file's name: whoever then asks the cache for that name gets the preview
// and opens nothing.
#pragma once

// Files under name the preview of what is there now, in place of the one filed before (for
// this name or another): the picture as GuardPicturePreviews decodes it, once picture
// previews are on; nothing for an XPM or XBM file, which the toolkit would read with readers
// that believe the sizes a file claims, and for what is no regular file; and for any other
// file its first lines of text, laid out for a box of width by height pixels. The same file
// under the same name is not read again.
void FilePreviewOf(const char* name, int width = 130, int height = 200);
