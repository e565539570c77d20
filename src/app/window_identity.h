// What a desktop knows the program's windows by: their class and their icon.
#pragma once

// Gives every window the program shows from now on, the dialogs included, the class
// "modeler", "Modeler" (instance and class of WM_CLASS; the desktop entry names the class in
// StartupWMClass) and the project's icon, which is built into the program. Call before the
// windows are shown.
void GiveWindowsProgramIdentity();
