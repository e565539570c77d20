// The model window's view of the figure: the view that the figure's factory makes. Its
// values live in the application's sliders; each draw builds the pose from them.
#pragma once

#include "figure/figure_drawing.h"
#include "view/modeler_view.h"

class FigureView : public ModelerView {
 public:
  // Needs the application's controls to exist: it reads the Animation control.
  FigureView(int x, int y, int w, int h, const char* label);

  // Prepares the frame; when the Animation slider has changed since the last draw that ran
  // the cycle, writes the nine animated joints into their sliders; then draws the slab and
  // the figure in the pose the sliders hold.
  void draw() override;

  FigureProportions proportions;
  // The Animation value seen at the last draw that ran the cycle.
  double lastAnimation;
};

// The figure's view factory.
ModelerView* MakeFigureView(int x, int y, int w, int h, const char* label);
