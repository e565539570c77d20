// The two modal dialogs the File commands use. They sit behind function pointers so that
// tests can answer them without a person at the screen.
#pragma once

// Asks for a file name; null when the user cancels.
extern const char* (*chooseFile)(const char* title, const char* pattern);
// Shows a message in an alert box with an OK button.
extern void (*showAlert)(const char* message);
