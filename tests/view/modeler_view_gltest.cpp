// The view's frame set-up and mouse handling, checked against what OpenGL holds after a
// real draw and against the toolkit's own event dispatch.
#include "view/modeler_view.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "support/gl_test_window.h"
#include "view/orbit_camera.h"

namespace {

using Matrix = std::array<float, 16>;

Matrix ReadMatrix(GLenum which) {
  Matrix m;
  glGetFloatv(which, m.data());
  return m;
}

Matrix ModelviewAfterDraw(GlTestWindow& window) {
  window.Draw();
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  return ReadMatrix(GL_MODELVIEW_MATRIX);
}

// Column-major m times the point (p, 1).
CameraVector Transform(const Matrix& m, CameraVector p) {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
          m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

void ExpectNear(CameraVector actual, CameraVector expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectMatrixNear(const Matrix& actual, const Matrix& expected, float tolerance) {
  for (int i = 0; i < 16; i++) EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

bool AllFinite(const Matrix& m) {
  for (float v : m) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// What GLU builds for the same frame, as an independent reference.
Matrix GluLookAt(const OrbitCamera& camera) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  gluLookAt(camera.eye.x, camera.eye.y, camera.eye.z, camera.target.x, camera.target.y,
            camera.target.z, camera.up.x, camera.up.y, camera.up.z);
  const Matrix m = ReadMatrix(GL_MODELVIEW_MATRIX);
  glPopMatrix();
  return m;
}

Matrix GluPerspective(double aspect) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluPerspective(30.0, aspect, 1.0, 100.0);
  const Matrix m = ReadMatrix(GL_PROJECTION_MATRIX);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  return m;
}

void DragCamera(OrbitCamera* camera, DragMode mode, int dx, int dy) {
  camera->BeginDrag(mode, 0, 0);
  camera->Drag(dx, dy);
  camera->EndDrag(0, 0);
}

struct FrameCase {
  const char* name;
  void (*move)(OrbitCamera* camera);
};

void PrintTo(const FrameCase& c, std::ostream* out) {
  *out << c.name;
}

const FrameCase FrameCases[] = {
    {"construction", [](OrbitCamera*) {}},
    {"past overhead, up flipped", [](OrbitCamera* c) { DragCamera(c, Orbit, 40, 124); }},
    {"orbited and panned off the origin",
     [](OrbitCamera* c) {
       DragCamera(c, Orbit, -70, 30);
       DragCamera(c, Pan, 25, -40);
     }},
    {"dollied past the target", [](OrbitCamera* c) { DragCamera(c, Dolly, 0, -700); }},
};

class ViewFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(ViewFrame, ModelviewIsTheLookAtOfTheCamera) {
  GlTestWindow window;
  OrbitCamera* camera = window.view->camera;
  GetParam().move(camera);

  const Matrix m = ModelviewAfterDraw(window);
  // draw derived the frame; these are the eye and up it used.
  EXPECT_FALSE(camera->dirty);
  ExpectNear(Transform(m, camera->eye), {0, 0, 0}, 1e-4f);
  ExpectNear(Transform(m, camera->target), {0, 0, -std::fabs(camera->dolly)}, 1e-4f);
  ExpectMatrixNear(m, GluLookAt(*camera), 1e-5f);

  // Nothing moved, so the next frame is the same to the bit.
  EXPECT_EQ(ModelviewAfterDraw(window), m);
}

INSTANTIATE_TEST_SUITE_P(ModelerView, ViewFrame, testing::ValuesIn(FrameCases),
                         [](const testing::TestParamInfo<FrameCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

TEST(ModelerView, FreshViewLooksAtTheOriginFromFiftyUnits) {
  GlTestWindow window;
  const Matrix m = ModelviewAfterDraw(window);
  ExpectNear(Transform(m, {0, 9.933f, 49.003f}), {0, 0, 0}, 1e-3f);
  ExpectNear(Transform(m, {0, 0, 0}), {0, 0, -50}, 1e-4f);
  // Up stays up on the screen.
  const CameraVector above = Transform(m, {0, 1, 0});
  EXPECT_GT(above.y, 0.9f);
}

TEST(ModelerView, DrawSetsStateProjectionAndLightsAfterTheViewTransform) {
  GlTestWindow window(200, 150);
  DragCamera(window.view->camera, Orbit, 35, 20);
  const Matrix m = ModelviewAfterDraw(window);

  for (GLenum capability : {GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_NORMALIZE}) {
    EXPECT_TRUE(glIsEnabled(capability)) << "capability 0x" << std::hex << capability;
  }
  GLint shadeModel = 0;
  glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
  EXPECT_EQ(shadeModel, GL_SMOOTH);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 200);
  EXPECT_EQ(viewport[3], 150);
  ExpectMatrixNear(ReadMatrix(GL_PROJECTION_MATRIX), GluPerspective(200.0 / 150.0), 1e-6f);

  // Light positions are stored in eye space: they went through the view transform, so the
  // lights stay fixed to the model as the camera orbits.
  const CameraVector light0 = {4, 2, -4};
  const CameraVector light1 = {-2, 1, 5};
  const CameraVector origin = Transform(m, {0, 0, 0});
  struct {
    GLenum light;
    CameraVector direction;
  } lights[] = {{GL_LIGHT0, light0}, {GL_LIGHT1, light1}};
  for (const auto& l : lights) {
    GLfloat position[4];
    GLfloat diffuse[4];
    glGetLightfv(l.light, GL_POSITION, position);
    glGetLightfv(l.light, GL_DIFFUSE, diffuse);
    const CameraVector turned = Transform(m, l.direction);
    EXPECT_NEAR(position[0], turned.x - origin.x, 1e-4);
    EXPECT_NEAR(position[1], turned.y - origin.y, 1e-4);
    EXPECT_NEAR(position[2], turned.z - origin.z, 1e-4);
    EXPECT_EQ(position[3], 0.0f);
    for (GLfloat channel : diffuse) EXPECT_EQ(channel, 1.0f);
  }

  // Cleared to OpenGL's default black.
  unsigned char pixel[3] = {1, 1, 1};
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(100, 75, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0);
}

struct DegenerateCase {
  const char* name;
  void (*spoil)(OrbitCamera* camera);
  bool keepsEye;  // the last good eye is kept as well as the rotation
};

const DegenerateCase DegenerateCases[] = {
    {"dolly exactly zero", [](OrbitCamera* c) { DragCamera(c, Dolly, 0, -625); }, false},
    {"view along up",
     [](OrbitCamera* c) {
       c->eye = {0, 30, 0};
       c->target = {0, 0, 0};
       c->up = {0, 1, 0};
       c->dirty = false;
     },
     false},
    {"infinite dolly",
     [](OrbitCamera* c) {
       c->dolly = INFINITY;
       c->dirty = true;
     },
     true},
    {"NaN elevation",
     [](OrbitCamera* c) {
       c->elevation = NAN;
       c->dirty = true;
     },
     true},
};

TEST(ModelerView, DegenerateFrameKeepsTheLastGoodRotationAndNoNaN) {
  for (const DegenerateCase& c : DegenerateCases) {
    SCOPED_TRACE(c.name);
    GlTestWindow window;
    OrbitCamera* camera = window.view->camera;
    DragCamera(camera, Orbit, 20, 10);
    const Matrix good = ModelviewAfterDraw(window);

    c.spoil(camera);
    const Matrix m = ModelviewAfterDraw(window);
    EXPECT_TRUE(AllFinite(m));
    for (int column = 0; column < 3; column++) {
      for (int row = 0; row < 3; row++) {
        EXPECT_EQ(m[column * 4 + row], good[column * 4 + row]);
      }
    }
    if (c.keepsEye) {
      EXPECT_EQ(m, good);
    }
    EXPECT_TRUE(AllFinite(ReadMatrix(GL_PROJECTION_MATRIX)));
  }
}

TEST(ModelerView, ViewWithNoWidthOrHeightUsesAspectOne) {
  const int sizes[][2] = {{200, 0}, {0, 150}, {0, 0}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
    GlTestWindow window;
    // X has no windows of size 0, so only the widget's own size is set; that is all that
    // draw reads.
    window.view->Fl_Widget::resize(0, 0, size[0], size[1]);
    window.Draw();
    ExpectMatrixNear(ReadMatrix(GL_PROJECTION_MATRIX), GluPerspective(1.0), 1e-6f);
  }
}

// Mouse events go through the toolkit's dispatch to the top-level window, as the X handler
// sends them: the position relative to that window, the button that changed and the
// buttons held once it has changed.
int Send(Fl_Window* window, int event, int x, int y, int button, int held) {
  Fl::e_x = x;
  Fl::e_y = y;
  Fl::e_x_root = window->x() + x;
  Fl::e_y_root = window->y() + y;
  Fl::e_keysym = FL_Button + button;
  Fl::e_state = held;
  return Fl::handle(event, window);
}

// Compares what the mouse can change; eye, up and dirty follow from it at the next draw.
void ExpectSameCamera(const OrbitCamera& actual, const OrbitCamera& expected) {
  EXPECT_EQ(actual.elevation, expected.elevation);
  EXPECT_EQ(actual.azimuth, expected.azimuth);
  EXPECT_EQ(actual.dolly, expected.dolly);
  EXPECT_EQ(actual.spare, expected.spare);
  ExpectNear(actual.target, expected.target, 0);
  EXPECT_EQ(actual.lastMouse.x, expected.lastMouse.x);
  EXPECT_EQ(actual.lastMouse.y, expected.lastMouse.y);
  EXPECT_EQ(actual.dragMode, expected.dragMode);
}

// Draws what is pending, so that the view's damage shows only new redraw requests.
void SettleRedraws(ModelerView* view) {
  DrawPending();
  ASSERT_EQ(view->damage(), 0);
}

TEST(ModelerView, EachButtonDragsItsModeThroughTheToolkit) {
  const struct {
    int button;
    int held;
    DragMode mode;
  } buttons[] = {{1, FL_BUTTON1, Orbit}, {2, FL_BUTTON2, Pan}, {3, FL_BUTTON3, Dolly}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(testing::Message() << "button " << b.button);
    GlTestWindow window;
    ModelerView* view = window.view;
    OrbitCamera expected;

    SettleRedraws(view);
    EXPECT_EQ(Send(window.window, FL_PUSH, 50, 60, b.button, b.held), 1);
    expected.BeginDrag(b.mode, 50, 60);
    ExpectSameCamera(*view->camera, expected);
    EXPECT_NE(view->damage(), 0);

    SettleRedraws(view);
    EXPECT_EQ(Send(window.window, FL_DRAG, 59, 72, b.button, b.held), 1);
    expected.Drag(59, 72);
    ExpectSameCamera(*view->camera, expected);
    EXPECT_TRUE(view->camera->dirty);
    EXPECT_NE(view->damage(), 0);

    SettleRedraws(view);
    EXPECT_EQ(Send(window.window, FL_RELEASE, 70, 80, b.button, 0), 1);
    expected.EndDrag(70, 80);
    ExpectSameCamera(*view->camera, expected);
    EXPECT_NE(view->damage(), 0);
  }
}

TEST(ModelerView, OtherButtonsLeaveTheCameraAloneButStillRedraw) {
  GlTestWindow window;
  ModelerView* view = window.view;
  const OrbitCamera fresh;

  SettleRedraws(view);
  EXPECT_EQ(Send(window.window, FL_PUSH, 30, 30, 4, 0), 1);
  ExpectSameCamera(*view->camera, fresh);
  EXPECT_NE(view->damage(), 0);
  EXPECT_EQ(Send(window.window, FL_RELEASE, 30, 30, 4, 0), 1);
  ExpectSameCamera(*view->camera, fresh);

  // During an orbit another button neither restarts nor ends it.
  OrbitCamera expected;
  Send(window.window, FL_PUSH, 10, 20, 1, FL_BUTTON1);
  expected.BeginDrag(Orbit, 10, 20);
  EXPECT_EQ(Send(window.window, FL_PUSH, 40, 40, 4, FL_BUTTON1), 1);
  ExpectSameCamera(*view->camera, expected);
  Send(window.window, FL_DRAG, 15, 26, 1, FL_BUTTON1);
  expected.Drag(15, 26);
  ExpectSameCamera(*view->camera, expected);
  EXPECT_EQ(Send(window.window, FL_RELEASE, 16, 27, 4, FL_BUTTON1), 1);
  ExpectSameCamera(*view->camera, expected);
}

TEST(ModelerView, ReleasingOneOfTwoButtonsEndsTheDrag) {
  GlTestWindow window;
  ModelerView* view = window.view;
  OrbitCamera expected;

  Send(window.window, FL_PUSH, 10, 10, 1, FL_BUTTON1);
  // A second button restarts the drag in its own mode from its own position.
  Send(window.window, FL_PUSH, 20, 20, 3, FL_BUTTON1 | FL_BUTTON3);
  expected.BeginDrag(Dolly, 20, 20);
  ExpectSameCamera(*view->camera, expected);

  Send(window.window, FL_RELEASE, 25, 25, 1, FL_BUTTON3);
  expected.EndDrag(25, 25);
  ExpectSameCamera(*view->camera, expected);
  // Motion with button 3 still held moves nothing, whether the toolkit passes it on to the
  // view or not.
  Send(window.window, FL_DRAG, 40, 90, 3, FL_BUTTON3);
  Fl::e_x = 50;
  Fl::e_y = 120;
  EXPECT_EQ(view->handle(FL_DRAG), 1);
  expected.Drag(50, 120);
  ExpectSameCamera(*view->camera, expected);
  EXPECT_EQ(view->camera->dolly, -50.0f);
}

// One wheel step as the toolkit delivers it to the window under the pointer: dy is -1 for
// a step up, 1 for a step down.
int Wheel(Fl_Window* window, int dy) {
  Fl::e_dx = 0;
  Fl::e_dy = dy;
  return Send(window, FL_MOUSEWHEEL, 100, 75, 0, 0);
}

TEST(ModelerView, WheelStepDolliesAsAShortRightDrag) {
  const struct {
    int steps;  // up when negative
    int dragPixels;
  } cases[] = {{-1, -25}, {1, 25}, {-4, -100}, {3, 75}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.steps << " steps");
    GlTestWindow window;
    ModelerView* view = window.view;
    OrbitCamera expected;
    DragCamera(&expected, Dolly, 0, c.dragPixels);
    expected.lastMouse = view->camera->lastMouse;
    expected.dragMode = Idle;

    SettleRedraws(view);
    const int dy = c.steps < 0 ? -1 : 1;
    for (int i = 0; i < std::abs(c.steps); i++) EXPECT_EQ(Wheel(window.window, dy), 1);
    ExpectSameCamera(*view->camera, expected);
    EXPECT_TRUE(view->camera->dirty);
    EXPECT_NE(view->damage(), 0);
    // Up brings the eye closer: the model's origin comes nearer in the frame.
    const float distance = -Transform(ModelviewAfterDraw(window), {0, 0, 0}).z;
    EXPECT_NEAR(distance, 50 + 2 * c.steps, 1e-4);
  }
}

TEST(ModelerView, WheelKeepsADragGoingAndReachesTheTargetAsTheDragDoes) {
  GlTestWindow window;
  ModelerView* view = window.view;
  // An orbit in progress goes on from where it was after a wheel step.
  Send(window.window, FL_PUSH, 10, 20, 1, FL_BUTTON1);
  Wheel(window.window, -1);
  Send(window.window, FL_DRAG, 19, 20, 1, FL_BUTTON1);
  OrbitCamera expected;
  expected.BeginDrag(Orbit, 10, 20);
  expected.Drag(19, 20);
  expected.dolly = -48;
  ExpectSameCamera(*view->camera, expected);
  Send(window.window, FL_RELEASE, 19, 20, 1, 0);

  // Twenty-five steps up from 50 units away put the eye on the target, as a 625-pixel drag
  // does, and the view still draws a finite frame there and past it.
  for (int i = 0; i < 24; i++) Wheel(window.window, -1);
  EXPECT_EQ(view->camera->dolly, 0.0f);
  EXPECT_TRUE(AllFinite(ModelviewAfterDraw(window)));
  Wheel(window.window, -1);
  EXPECT_EQ(view->camera->dolly, 2.0f);
  EXPECT_TRUE(AllFinite(ModelviewAfterDraw(window)));
}

TEST(ModelerView, OtherEventsAreNotUsedAndMoveNothing) {
  GlTestWindow window;
  ModelerView* view = window.view;
  // With an orbit in progress, so a stray event could end or move it.
  Send(window.window, FL_PUSH, 10, 20, 1, FL_BUTTON1);
  OrbitCamera expected;
  expected.BeginDrag(Orbit, 10, 20);
  SettleRedraws(view);

  // A sideways wheel (dx only) is not used either.
  const int events[] = {FL_ENTER, FL_LEAVE,   FL_MOVE,       FL_KEYBOARD, FL_KEYUP,
                        FL_FOCUS, FL_UNFOCUS, FL_MOUSEWHEEL, FL_SHORTCUT};
  for (int event : events) {
    SCOPED_TRACE(testing::Message() << "event " << event);
    Fl::e_x = 90;
    Fl::e_y = 70;
    Fl::e_keysym = event == FL_KEYBOARD || event == FL_KEYUP ? FL_Escape : FL_Button + 1;
    Fl::e_state = FL_BUTTON1;
    Fl::e_dx = 1;
    Fl::e_dy = 0;
    EXPECT_EQ(view->handle(event), 0);
    ExpectSameCamera(*view->camera, expected);
    EXPECT_EQ(view->damage(), 0);
  }
}

}  // namespace
