// A rule between modeler-render's options, given in the table entry of the option it is
// about, as CLI11's needs() and excludes() are: with that option, the run needs one of
// others, or cannot go with any of them.
#pragma once

#include <vector>

enum class Relation { Needs, CannotGoWith };

struct OptionRule {
  Relation relation;
  std::vector<const char*> others;
  // The one line a request that breaks the rule is refused with.
  const char* message;
};
