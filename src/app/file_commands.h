// The File menu's commands that write or read files. Each asks for a path and hands it
// to the plain function below it, which does the work and which tests call directly.
#pragma once

class Fl_Widget;
class ModelerView;
struct ModelerWindows;

void SaveRaytracerFile(Fl_Widget* widget, void* data);
void SaveBitmapFile(Fl_Widget* widget, void* data);
void LoadPositionFile(Fl_Widget* widget, void* data);
void SavePositionFile(Fl_Widget* widget, void* data);

// Each tells the user about a failure itself and returns whether it succeeded.
bool ExportRayScene(ModelerWindows* windows, const char* path);
bool ExportBitmap(ModelerWindows* windows, const char* path);
bool LoadPosition(ModelerWindows* windows, const char* path);
bool SavePosition(ModelerWindows* windows, const char* path);

// Open Position File's work on a view of its own, for a front end without windows: the
// same reading, the same message on failure, and the same redraw request, which a view
// that is not shown ignores.
bool LoadViewPosition(ModelerView* view, const char* path);
