// Finds the file chooser's Filename field, which the toolkit offers no way to reach: it is
// the one file input among the chooser window's widgets.
#pragma once

class Fl_File_Input;
class Fl_Group;

// The first file input inside group, at any depth; null when there is none.
Fl_File_Input* FindNameField(Fl_Group* group);
