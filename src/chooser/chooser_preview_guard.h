// Keeps the file chooser's preview away from the toolkit's XPM and XBM readers. The toolkit
// reads those two formats itself, before it asks any handler (so GuardPicturePreviews never
// sees them), whether or not image formats were registered; and both readers believe the
// sizes a file claims, so one crafted .xpm or .xbm in a folder the user browses would crash
// the program from any chooser.
#pragma once

// From now on, before a file chooser previews the file named in its name field, that file is
// looked at: when it is XPM or XBM, a blank picture is filed under its name in the toolkit's
// cache of shared pictures, where the preview then finds it and reads nothing. Calling it
// again changes nothing.
void GuardChooserPreviews();

// What the guard does for the chooser's current name, for any name: files a blank picture
// under name while the file there is one the toolkit would read before asking any handler,
// and takes it away again once the file is something else.
void GuardPreviewOf(const char* name);
