/*
 * Copies each row of FigureControls into the record of the same index, so both share one order.
 */
#include "app/figure_control_specs.h"

#include "app/control_spec.h"

void FillFigureControls(ControlSpec table[FigureControlCount]) {
  for (int i = 0; i < FigureControlCount; i++) {
    const FigureControlRow& row = FigureControls[i];
    table[i] = ControlSpec(row.name, row.minimum, row.maximum, row.step, row.value);
  }
}
