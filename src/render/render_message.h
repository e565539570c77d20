// modeler-render's messages: one line each on the standard error stream, starting with the
// program's name, whatever the names they echo hold.
#pragma once

#include <string>

#include "saving/control_characters.h"

// Writes "modeler-render: problem" as one line on the standard error stream, or hands
// problem to the message sink while one is set.
void Tell(const std::string& problem);

// Where Tell's messages go instead, for a caller that reports them its own way (the Python
// module raises them); null puts back the standard error stream.
using MessageSink = void (*)(const std::string& problem);
void SetMessageSink(MessageSink sink);

// Writes what is still buffered for standard output and closes it. False, after telling
// why, when it could not all be written: a full disk, a closed stream.
bool CloseStandardOutput();
