/*
 * Draws the figure from the slider values, first letting a changed Animation value overwrite the
 * animated joints' sliders, so that sliders and picture agree.
 */
#include "app/figure_view.h"

#include "app/modeler_application.h"
#include "app/shown_pose.h"
#include "figure/animation_cycle.h"
#include "figure/figure_control.h"

FigureView::FigureView(int x, int y, int w, int h, const char* label)
    : ModelerView(x, y, w, h, label),
      lastAnimation(ModelerApplication::Get()->ControlValue(Animation)) {}

ModelerView* MakeFigureView(int x, int y, int w, int h, const char* label) {
  return new FigureView(x, y, w, h, label);
}

void FigureView::draw() {
  ModelerView::draw();
  ModelerApplication* app = ModelerApplication::Get();
  const double t = app->ControlValue(Animation);
  if (AnimationChanged(t, &lastAnimation)) {
    // SetValue runs no slider callback, so writing here does not ask the view for another draw.
    for (const JointValue& joint : AnimationCycle(t)) app->SetValue(joint.control, joint.value);
  }
  // The sliders now hold what the cycle wrote, so this is the pose drawn.
  DrawFigure(ShownPose(*this), proportions);
}
