// A rule between modeler-render's options, given in the table entry of the option it is
// about, as CLI11's needs() and excludes() are: with that option, the run needs one of
// others, cannot go with any of them, or goes only with them.
#pragma once

#include <vector>

enum class Relation { Needs, CannotGoWith, OnlyWith };

struct OptionRule {
  Relation relation;
  std::vector<const char*> others;
  // The one line a request that breaks the rule is refused with; a "{}" in it becomes the
  // option that breaks it (the first of others given, or the first given of no others').
  const char* message;
};
