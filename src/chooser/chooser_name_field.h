// Mends the file chooser's Filename field, so that a name typed into it lands where the user
// meant.
#pragma once

class Fl_Input;

// The toolkit's file chooser (FLTK 1.3.8) loses what the user types into its Filename field
// in five ways:
// - it turns a relative name into an absolute one (the first key typed over the selected
//   folder, or into an empty field) and leaves the insertion point at the start, so every
//   later key lands in front of the folder;
// - it takes that relative name in the program's working folder, whatever folder it shows;
// - a '/' typed over the selected folder, to start a whole path, leaves the field empty;
// - opened again for another file type, it shows the last folder's parent with the last
//   folder's name as the file name, so a name typed after it joins that folder's name and
//   one typed over it lands a folder up;
// - opened again after a name was typed into a folder that does not exist, it shows that
//   folder, empty, and puts every name typed into it.
// While watching, the chooser that is shown opens in its last folder (or the nearest one
// above it that exists), and its field's callback is wrapped so that each change is mended
// around the chooser's own handling of it. The toolkit keeps one chooser for every call, and
// the wrap stays with it. A chooser closed while it is still opening stays closed, where the
// toolkit would show it again. Watch only around a call of fl_file_chooser.
void WatchForFileChooser();
void StopWatchingForFileChooser();

// The two mends of a change, on their own for tests.
// Before the chooser sees the change: a relative name is put in the folder the chooser
// shows (none when empty), the insertion point staying after the same typed character.
void PlaceNameInFolder(Fl_Input* field, const char* folder);
// After the chooser has handled it: typed and typedPosition are the text and insertion
// point the change gave the field before the chooser saw it.
void MendNameField(Fl_Input* field, const char* typed, int typedPosition);
