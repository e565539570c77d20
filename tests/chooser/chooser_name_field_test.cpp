// The two mends of the file chooser's Filename field, on a plain input field.
#include "chooser/chooser_name_field.h"

#include <FL/Fl_Input.H>
#include <gtest/gtest.h>

#include <string>

namespace {

// Checks, on inputs that are never shown, how the text, insertion point and mark of a name field
// change together. Each table row gives a starting state and the expected one: Set loads the first
// into a fresh Fl_Input, one mend runs on it, and ExpectField compares all three values. No state
// passes from one row to the next.
struct Field {
  const char* text;
  int position, mark;
};

// The text goes in first: value() moves the insertion point itself, and position() clamps to the
// length of the current text.
void Set(Fl_Input* input, const Field& field) {
  input->value(field.text);
  input->position(field.position, field.mark);
}

void ExpectField(const Fl_Input& input, const Field& field) {
  EXPECT_EQ(std::string(input.value()), field.text);
  EXPECT_EQ(input.position(), field.position);
  EXPECT_EQ(input.mark(), field.mark);
}

// Position and mark both move by the length of the prefix put in front. "s" in "/w/poses" gains
// nine characters, the added slash included, so 1 becomes 10; "/w/" already ends in a slash, so 1
// becomes 4.
TEST(ChooserNameField, RelativeNameGoesIntoTheShownFolder) {
  struct Case {
    Field typed;
    const char* folder;
    Field placed;
  };
  // clang-format off
  const Case cases[] = {
      {{"s",       1, 1}, "/w/poses", {"/w/poses/s",  10, 10}},  // the first key over the folder
      {{"ab",      1, 1}, "/w/",      {"/w/ab",        4,  4}},  // typed between a and b
      {{"ab",      2, 0}, "/",        {"/ab",          3,  1}},  // a selection moves along
      {{"/tmp/x",  6, 6}, "/w",       {"/tmp/x",       6,  6}},  // a whole path
      {{"~/x",     3, 3}, "/w",       {"~/x",          3,  3}},  // the chooser's to expand
      {{"$HOME",   5, 5}, "/w",       {"$HOME",        5,  5}},
      {{"x",       1, 1}, "",         {"x",            1,  1}},  // showing the file systems
      {{"",        0, 0}, "/w",       {"",             0,  0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed.text) + " in " + c.folder);
    Fl_Input input(0, 0, 300, 20);
    Set(&input, c.typed);
    PlaceNameInFolder(&input, c.folder);
    ExpectField(input, c.placed);
  }
}

// When the text was expanded, the insertion point keeps its distance from the end: "ab" at 1 has
// one character after it, so "/w/ab", five long, gets 4. A completion keeps its selection from 4
// to 8, so the next key replaces the offered part.
TEST(ChooserNameField, AfterTheChooserTheTypedTextAndInsertionPointAreKept) {
  struct Case {
    const char* what;
    const char* typed;
    int typedPosition;
    Field chooserLeft;
    Field mended;
  };
  // clang-format off
  const Case cases[] = {
      {"expanded, insertion point at the start", "~",  1, {"/root",      0, 0}, {"/root",      5, 5}},
      {"expanded and all selected",               "~",  1, {"/root",      0, 5}, {"/root",      5, 5}},
      {"expanded around the insertion point",     "ab", 1, {"/w/ab",      0, 0}, {"/w/ab",      4, 4}},
      {"a '/' over the folder emptied it",        "/",  1, {"",           0, 0}, {"/",          1, 1}},
      {"a completion offered after the key",      "/w/s", 4, {"/w/scene", 8, 4}, {"/w/scene",   8, 4}},
      {"an absolute name left alone",             "/w/x", 4, {"/w/x",     4, 4}, {"/w/x",       4, 4}},
      {"a name deleted by the user",              "",   0, {"",           0, 0}, {"",           0, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fl_Input input(0, 0, 300, 20);
    Set(&input, c.chooserLeft);
    MendNameField(&input, c.typed, c.typedPosition);
    ExpectField(input, c.mended);
  }
}

}  // namespace
