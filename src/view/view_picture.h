// The picture of one frame, read back from the back buffer of the GL context that is
// current: the model window's for Save Bitmap File, a buffer in memory for the off-screen
// renderer. Both save exactly these pixels.
#pragma once

// Reads width x height pixels of the back buffer into rgb: rows of width * 3 bytes with no
// gaps, bottom row first, each pixel red, green, blue. Leaves GL_PACK_ALIGNMENT at 1 and
// GL_PACK_ROW_LENGTH at width.
void ReadViewPicture(int width, int height, unsigned char* rgb);
