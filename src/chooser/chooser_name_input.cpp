/*
 * Searches a widget tree depth first, telling the field by its run-time type.
 */
#include "chooser/chooser_name_input.h"

#include <FL/Fl_File_Input.H>
#include <FL/Fl_Group.H>

Fl_File_Input* FindNameField(Fl_Group* group) {
  for (int i = 0; i < group->children(); i++) {
    Fl_Widget* child = group->child(i);
    if (Fl_File_Input* field = dynamic_cast<Fl_File_Input*>(child)) return field;
    if (Fl_Group* inner = child->as_group()) {
      // A null from one subgroup lets the loop try later siblings.
      if (Fl_File_Input* field = FindNameField(inner)) return field;
    }
  }
  return nullptr;
}
