// The real application, built as the program entry builds it, for tests in one process.
#pragma once

#include "app/view_factory.h"

class ModelerApplication;
struct ModelerWindows;

// Initializes the application with the figure's fourteen controls and the given view
// factory (the figure's by default), shows both windows without entering the event loop,
// and waits until the view has been drawn once. When the test ends, its windows are closed,
// the animation timer stopped and the drawing record put back as it was.
ModelerApplication* StartTestApplication(ViewFactory factory = nullptr);
// The application's windows after StartTestApplication.
ModelerWindows* TestWindows();
// Sets a control's slider as a drag would end, and runs its callback as the toolkit does.
void MoveSlider(int control, double value);
