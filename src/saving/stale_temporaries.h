// The temporary files of saves, as other processes see them: their names, the lock a live
// writer holds on its own, and the removal of those whose writer is gone. A save cut off by
// SIGKILL or a lost machine leaves its temporary file behind, and on a folder shared by many
// runs (a render farm's) such files would pile up for ever.
#pragma once

#include <string>

// The temporary file's name for a save of name by process pid, the serial-th of that process:
// hidden, and within NAME_MAX however long name is.
std::string TemporaryNameOf(const std::string& name, long pid, unsigned serial);

// Locks the temporary file just made as descriptor fd for as long as it stays open, so that no
// other process takes it for a dead writer's. False when the file has already been removed by
// such a process in the moment between its making and the lock: the caller makes another.
bool HoldTemporaryFile(int fd);

// Removes, from the folder open as descriptor folder, the temporary files of earlier saves of
// name whose writers are gone: those nobody holds locked. A live writer's file, whatever
// process writes it, stays. The folder is read once per process, on the first save there;
// a file left after that is one a later run finds.
void RemoveStaleTemporaryFiles(int folder, const std::string& name);
