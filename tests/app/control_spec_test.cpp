/*
 * Checks that a name of 300 characters is stored as 127 plus a terminator and survives assignment
 * whole.
 */
#include "app/control_spec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ControlSpec, LongNameIsCutTo127CharactersAndStaysTerminated) {
  const std::string longName(300, 'x');
  ControlSpec spec(longName.c_str(), 0, 1, 0.1f, 0);
  EXPECT_EQ(std::strlen(spec.name), 127u);

  ControlSpec copy;
  copy = spec;
  EXPECT_EQ(std::string(copy.name), std::string(127, 'x'));
}
