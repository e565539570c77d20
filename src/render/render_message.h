// modeler-render's messages: one line each on the standard error stream, starting with the
// program's name, whatever the names they echo hold.
#pragma once

#include <string>

// text read as UTF-8, with every control character (C0, DEL, C1) and every byte that is not
// part of a valid UTF-8 character written out as escapes (a newline as \n, ESC as \x1b, the
// C1 CSI as \xc2\x9b), so that a name cannot break a message into two lines or drive the
// terminal. Other characters, such as walk€.png, stay as they are.
std::string Printable(const std::string& text);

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
