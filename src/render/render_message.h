// modeler-render's messages: one line each on the standard error stream, starting with the
// program's name, whatever the names they echo hold.
#pragma once

#include <string>

#include "saving/control_characters.h"

// Writes "modeler-render: problem" as one line on the standard error stream.
void Tell(const std::string& problem);

// Writes what is still buffered for standard output and closes it. False, after telling
// why, when it could not all be written: a full disk, a closed stream.
bool CloseStandardOutput();
