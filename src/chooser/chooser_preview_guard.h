// Keeps the file chooser from opening the files it previews. Left to itself, the toolkit's
// chooser looks at what the name in its Filename field is and then opens it by name,
// blocking: a file swapped for a pipe, or made one, between the two stops the program for
// good, as it waits for a writer that never comes. And the XPM and XBM readers it runs
// before asking any handler believe the sizes a file claims, so one crafted file in a
// folder the user browses would crash the program from any chooser.
#pragma once

// From now on every file chooser's own preview is off, whatever its Preview button shows,
// and the program shows in the chooser's preview box what the chooser would show: a folder's
// symbol, at once; for a file, a second after it was named in the Filename field (by a click
// on the list or typed), or at once when Preview is turned on or the chooser opens, its
// preview as FilePreviewOf makes it, from a descriptor opened without waiting. Calling it
// again changes nothing.
void GuardChooserPreviews();
