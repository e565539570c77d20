// The picture of one frame of a view, drawn and read back in the GL context that is
// current: the model window's for Save Bitmap File, a buffer in memory for the off-screen
// renderer. Both save exactly these pixels.
#pragma once

class ModelerView;

// Runs the view's draw through the virtual call, then reads width x height pixels of the
// back buffer into rgb: rows of width * 3 bytes with no gaps, bottom row first, each pixel
// red, green, blue. Leaves GL_PACK_ALIGNMENT at 1 and GL_PACK_ROW_LENGTH at width.
void DrawViewPicture(ModelerView* view, int width, int height, unsigned char* rgb);
