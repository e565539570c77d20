// Export of what is drawn as a text scene for a separate ray tracer. While a scene is
// open, every primitive writes its transform, shape and material into it (draw/ray_entry.h);
// this opens the scene, writes its header and puts it in place.
#pragma once

#include "draw/ray_entry.h"

// Opens the scene file at path and writes its header, first closing a scene that is
// already open. Warns on stderr that the format is unfinished, each time unless told
// otherwise below. False when path is null (an open scene then stays open) or the file
// cannot be created (errno says why).
bool BeginRayScene(const char* path);
// From now on BeginRayScene warns only if it has not warned yet in this process: for a
// front end that writes many scenes in one run, where one warning says it all.
void WarnOfRayScenesOnce();
// Closes the open scene, if any, and puts it in place of any previous file at its path.
// False, with errno set, when the scene could not be written completely; the previous
// file then stays as it was. True when no scene is open.
bool EndRayScene();
