// The application object before and after its windows exist; no display is needed.
#include "app/modeler_application.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <string>

TEST(ModelerApplication, RunBeforeInitializeRefusesWithAMessage) {
  ModelerApplication* app = ModelerApplication::Get();
  EXPECT_EQ(ModelerApplication::Get(), app);

  testing::internal::CaptureStderr();
  const int result = app->Run();
  const std::string message = testing::internal::GetCapturedStderr();

  EXPECT_EQ(result, -1);
  EXPECT_EQ(message, "ERROR: ModelerApplication must be initialized before Run()!\n");
  EXPECT_EQ(Fl::first_window(), nullptr);
  // A count of -1 and null windows are the state before initialization, which the refused Run
  // leaves as it was.
  EXPECT_EQ(app->controlCount, -1);
  EXPECT_EQ(app->windows, nullptr);
}

TEST(ModelerApplication, DeletingTheInstanceLetsGetMakeAFreshOne) {
  ModelerApplication* app = ModelerApplication::Get();
  // A count no new instance has: after the delete, -1 instead of 3 shows a fresh object even if it
  // lands at the same address.
  app->controlCount = 3;
  delete app;

  ModelerApplication* fresh = ModelerApplication::Get();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->controlCount, -1);
  EXPECT_EQ(ModelerApplication::Get(), fresh);
  // Tests run later in this process then start from a new instance.
  delete fresh;
}
