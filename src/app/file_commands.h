// The File menu's commands that write or read files. Each asks for a path and hands it
// to the plain function below it, which does the work and which tests call directly.
#pragma once

class Fl_Widget;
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
