// The temporary files of the saves in progress, kept where a signal handler can reach them,
// so that a program ended by a signal leaves none of them behind.
#pragma once

// Notes the file name in the folder open as descriptor folder (a file that may not exist
// yet) as a temporary file to remove if a signal ends the process; the descriptor must stay
// open until the file is forgotten. Returns a handle for ForgetTemporaryFile, or -1 when no
// room is left (a few saves at once are the most a program makes); the file is then not
// removed on a signal.
int TrackTemporaryFile(int folder, const char* name);
// The file has been renamed or removed; handle -1 does nothing.
void ForgetTemporaryFile(int handle);

// From now on every signal whose default action ends the process (all but SIGKILL and
// SIGSTOP, which cannot be caught) removes every tracked file and then ends the process as
// that default action does, so its parent sees it ended by that signal. A signal that the
// process was started ignoring (as SIGHUP under nohup) stays ignored, and one that already
// has a handler (as a sanitizer's for SIGSEGV) keeps it.
void RemoveTemporaryFilesOnSignals();
