// Program entry: the figure's controls and view, handed to the application.
#include "app/control_spec.h"
#include "app/figure_control_specs.h"
#include "app/figure_view.h"
#include "app/modeler_application.h"
#include "saving/process_start.h"

int main(int, char**) {
  PrepareProcess();
  // The slider labels point into this table, so it lives until the end of main.
  ControlSpec table[FigureControlCount];
  FillFigureControls(table);

  ModelerApplication::Get()->Initialize(MakeFigureView, table, FigureControlCount);
  int result = ModelerApplication::Get()->Run();
  delete ModelerApplication::Get();
  return result;
}
