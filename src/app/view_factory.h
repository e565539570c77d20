// How the application asks a model for its view.
#pragma once

class ModelerView;

// Makes the model's view at x, y, w, h with an optional label. The widget joins the
// toolkit group that is current when the factory runs, and that group owns it.
typedef ModelerView* (*ViewFactory)(int x, int y, int w, int h, const char* label);
