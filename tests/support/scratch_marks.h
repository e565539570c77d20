// What a test run by scratch_folder leaves in its folder for the janitor to find.
#pragma once

// The variable that names the test's folder; unset when the test runs on its own.
constexpr const char* scratchVariable = "MODELER_TEST_FOLDER";
// A file named this, followed by a display number, marks an X server the test started.
constexpr const char* xServerMark = "x-server-";
