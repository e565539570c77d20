// Intercepts the OpenGL and GLU calls that the modeler library makes (the benchmark is
// linked with ld's --wrap for each of them), so one program can draw a frame for real,
// draw it with every such call skipped (leaving only the program's own work), or record
// the calls and issue them again bare, with no program logic between them.
#pragma once

enum class GlCalls {
  Real,    // every call goes to OpenGL and GLU
  Record,  // every call goes to OpenGL and GLU and is appended to the recording
  Skip,    // every call returns at once; getters report the modelview matrix mode
};

void SetGlCalls(GlCalls mode);
// Drops the recording.
void ClearRecording();
int RecordedCalls();
// Issues the recorded calls again, straight to OpenGL and GLU.
void ReplayRecording();
