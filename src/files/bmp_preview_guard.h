// Keeps the file chooser's picture preview from ending the program on a broken BMP file.
#pragma once

// Once image formats are registered, the file chooser previews every picture it is shown.
// The toolkit's BMP reader trusts the sizes in a file's header and aborts the program when
// they claim more pixels than memory holds, so one damaged .bmp in a folder would take the
// user's work with it. This puts a check ahead of that reader: a BMP whose header cannot
// be right previews as a blank picture instead. Call it before fl_register_images().
void GuardBmpPreviews();
