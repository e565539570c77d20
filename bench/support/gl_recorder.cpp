/*
 * Stands between the drawing code and OpenGL: the linker sends each wrapped call to its __wrap_
 * function, which consults one shared mode to pass it on, drop it, or store it and pass it on.
 * SetGlCalls chooses the mode, and choosing Record starts an empty recording. The Record helpers
 * turn arguments into Call entries, and ReplayRecording later walks them in order through the
 * __real_ functions. An intercepted function therefore needs its Op, its wrapper and its case in
 * the replay to agree on which slot holds which argument.
 */
#include "support/gl_recorder.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>
#include <vector>

// The functions below must match the --wrap list of the benchmark in bench/CMakeLists.txt.
// A GL call that the drawing code starts to use and that is missing from both simply goes
// to OpenGL for real, and so counts as the program's own work: the figure errs high.

namespace {

// One value for each intercepted function; it tells ReplayRecording which function to call and so
// which fields of the Call have meaning.
enum Op : unsigned char {
  Begin,
  Clear,
  Color3f,
  Enable,
  End,
  GetIntegerv,
  Lightfv,
  LoadIdentity,
  Materialfv,
  MatrixMode,
  MultMatrixf,
  Normal3d,
  PolygonMode,
  PopMatrix,
  PushMatrix,
  Rotated,
  Scaled,
  ShadeModel,
  Translated,
  Translatef,
  Vertex3d,
  Viewport,
  Cylinder,
  DeleteQuadric,
  Disk,
  NewQuadric,
  Perspective,
  QuadricDrawStyle,
  QuadricOrientation,
  QuadricTexture,
  Sphere,
};

// One call with its arguments held by value, in one layout for all functions: e for enums, masks
// and division counts, d for scalar numbers, f for arrays of up to sixteen floats. Unused slots
// are zero. Handing every entry the same size keeps the recording one flat array.
struct Call {
  Op op;
  GLenum e[2];
  double d[4];
  float f[16];
};

// Read by every wrapper on each call; until SetGlCalls is used, everything goes straight through.
GlCalls mode = GlCalls::Real;
// Grows in Record mode and outlives the change to another mode, so it can be replayed any number
// of times.
std::vector<Call> recording;

// Something for a skipped gluNewQuadric to return: callers test it only against null.
char skippedQuadric;

// The reference points into the vector and holds only until the next entry is added, so callers
// fill in the slots at once.
Call& Record(Op op) {
  recording.push_back(Call{op, {0, 0}, {0, 0, 0, 0}, {}});
  return recording.back();
}

// Float and int arguments are widened to double without loss, which lets glTranslatef and
// glViewport share these slots with the double calls. A call with only an op picks the overload
// above.
Call& Record(Op op, double d0, double d1 = 0, double d2 = 0, double d3 = 0) {
  Call& call = Record(op);
  call.d[0] = d0;
  call.d[1] = d1;
  call.d[2] = d2;
  call.d[3] = d3;
  return call;
}

// Bit masks and the boolean of gluQuadricTexture go through here too, since both fit a GLenum.
Call& RecordEnums(Op op, GLenum e0, GLenum e1 = 0) {
  Call& call = Record(op);
  call.e[0] = e0;
  call.e[1] = e1;
  return call;
}

// A quadric surface: its two division counts and up to three sizes.
void RecordSurface(Op op, GLint slices, GLint stacks, double d0, double d1 = 0, double d2 = 0) {
  // Sizes go to d and counts to e: gluCylinder with radii 2 and 1, height 5, 16 slices and 4
  // stacks is kept as d = {2, 1, 5, 0}, e = {16, 4}.
  Call& call = Record(op, d0, d1, d2);
  call.e[0] = slices;
  call.e[1] = stacks;
}

}  // namespace

// Each wrapper: skip, or record, then make the real call.
#define INTERCEPT(record)              \
  if (mode != GlCalls::Real) {         \
    if (mode == GlCalls::Skip) return; \
    record;                            \
  }

extern "C" {

// With --wrap, the linker resolves a __real_ name to the library's own function. The declarations
// must match the GL and GLU prototypes, because C linkage gives the linker no types to check.
void __real_glBegin(GLenum);
void __real_glClear(GLbitfield);
void __real_glColor3f(GLfloat, GLfloat, GLfloat);
void __real_glEnable(GLenum);
void __real_glEnd();
void __real_glGetIntegerv(GLenum, GLint*);
void __real_glLightfv(GLenum, GLenum, const GLfloat*);
void __real_glLoadIdentity();
void __real_glMaterialfv(GLenum, GLenum, const GLfloat*);
void __real_glMatrixMode(GLenum);
void __real_glMultMatrixf(const GLfloat*);
void __real_glNormal3d(GLdouble, GLdouble, GLdouble);
void __real_glPolygonMode(GLenum, GLenum);
void __real_glPopMatrix();
void __real_glPushMatrix();
void __real_glRotated(GLdouble, GLdouble, GLdouble, GLdouble);
void __real_glScaled(GLdouble, GLdouble, GLdouble);
void __real_glShadeModel(GLenum);
void __real_glTranslated(GLdouble, GLdouble, GLdouble);
void __real_glTranslatef(GLfloat, GLfloat, GLfloat);
void __real_glVertex3d(GLdouble, GLdouble, GLdouble);
void __real_glViewport(GLint, GLint, GLsizei, GLsizei);
void __real_gluCylinder(GLUquadric*, GLdouble, GLdouble, GLdouble, GLint, GLint);
void __real_gluDeleteQuadric(GLUquadric*);
void __real_gluDisk(GLUquadric*, GLdouble, GLdouble, GLint, GLint);
GLUquadric* __real_gluNewQuadric();
void __real_gluPerspective(GLdouble, GLdouble, GLdouble, GLdouble);
void __real_gluQuadricDrawStyle(GLUquadric*, GLenum);
void __real_gluQuadricOrientation(GLUquadric*, GLenum);
void __real_gluQuadricTexture(GLUquadric*, GLboolean);
void __real_gluSphere(GLUquadric*, GLdouble, GLint, GLint);

void __wrap_glBegin(GLenum primitive) {
  // In Real mode the macro does nothing, in Skip mode it returns from this function, and in Record
  // mode it runs its argument and falls through. glBegin(GL_LINES) while recording thus stores
  // {Begin, e[0] = GL_LINES} and still opens the primitive.
  INTERCEPT(RecordEnums(Begin, primitive));
  __real_glBegin(primitive);
}
void __wrap_glClear(GLbitfield mask) {
  INTERCEPT(RecordEnums(Clear, mask));
  __real_glClear(mask);
}
void __wrap_glColor3f(GLfloat r, GLfloat g, GLfloat b) {
  INTERCEPT(Record(Color3f, r, g, b));
  __real_glColor3f(r, g, b);
}
void __wrap_glEnable(GLenum cap) {
  INTERCEPT(RecordEnums(Enable, cap));
  __real_glEnable(cap);
}
void __wrap_glEnd() {
  INTERCEPT(Record(End));
  __real_glEnd();
}
void __wrap_glGetIntegerv(GLenum name, GLint* values) {
  // Handled apart from the macro because the caller reads the answer: a bare return would leave
  // *values unset. One value is written, as for a query of the matrix mode.
  if (mode == GlCalls::Skip) {
    *values = GL_MODELVIEW;  // the drawing code only ever asks for the matrix mode
    return;
  }
  // The query is recorded although its answer is not, so that the replay pays for the same round
  // of calls.
  if (mode == GlCalls::Record) RecordEnums(GetIntegerv, name);
  __real_glGetIntegerv(name, values);
}
void __wrap_glLightfv(GLenum light, GLenum name, const GLfloat* values) {
  // The values are copied, since the caller's array may be changed or gone by the time of the
  // replay. Four are read whatever name is, so the array must hold at least four.
  INTERCEPT(std::memcpy(RecordEnums(Lightfv, light, name).f, values, 4 * sizeof(GLfloat)));
  __real_glLightfv(light, name, values);
}
void __wrap_glLoadIdentity() {
  INTERCEPT(Record(LoadIdentity));
  __real_glLoadIdentity();
}
void __wrap_glMaterialfv(GLenum face, GLenum name, const GLfloat* values) {
  INTERCEPT(std::memcpy(RecordEnums(Materialfv, face, name).f, values, 4 * sizeof(GLfloat)));
  __real_glMaterialfv(face, name, values);
}
void __wrap_glMatrixMode(GLenum matrix) {
  INTERCEPT(RecordEnums(MatrixMode, matrix));
  __real_glMatrixMode(matrix);
}
void __wrap_glMultMatrixf(const GLfloat* matrix) {
  // All sixteen elements of the matrix are copied, which fills f completely.
  INTERCEPT(std::memcpy(Record(MultMatrixf).f, matrix, 16 * sizeof(GLfloat)));
  __real_glMultMatrixf(matrix);
}
void __wrap_glNormal3d(GLdouble x, GLdouble y, GLdouble z) {
  INTERCEPT(Record(Normal3d, x, y, z));
  __real_glNormal3d(x, y, z);
}
void __wrap_glPolygonMode(GLenum face, GLenum fill) {
  INTERCEPT(RecordEnums(PolygonMode, face, fill));
  __real_glPolygonMode(face, fill);
}
void __wrap_glPopMatrix() {
  INTERCEPT(Record(PopMatrix));
  __real_glPopMatrix();
}
void __wrap_glPushMatrix() {
  INTERCEPT(Record(PushMatrix));
  __real_glPushMatrix();
}
void __wrap_glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z) {
  INTERCEPT(Record(Rotated, angle, x, y, z));
  __real_glRotated(angle, x, y, z);
}
void __wrap_glScaled(GLdouble x, GLdouble y, GLdouble z) {
  INTERCEPT(Record(Scaled, x, y, z));
  __real_glScaled(x, y, z);
}
void __wrap_glShadeModel(GLenum model) {
  INTERCEPT(RecordEnums(ShadeModel, model));
  __real_glShadeModel(model);
}
void __wrap_glTranslated(GLdouble x, GLdouble y, GLdouble z) {
  INTERCEPT(Record(Translated, x, y, z));
  __real_glTranslated(x, y, z);
}
void __wrap_glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  INTERCEPT(Record(Translatef, x, y, z));
  __real_glTranslatef(x, y, z);
}
void __wrap_glVertex3d(GLdouble x, GLdouble y, GLdouble z) {
  INTERCEPT(Record(Vertex3d, x, y, z));
  __real_glVertex3d(x, y, z);
}
void __wrap_glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  // The four integers pass through double slots and are turned back into integers by the replay.
  INTERCEPT(Record(Viewport, x, y, width, height));
  __real_glViewport(x, y, width, height);
}
void __wrap_gluCylinder(GLUquadric* quadric, GLdouble base, GLdouble top, GLdouble height,
                        GLint slices, GLint stacks) {
  // The quadric pointer is not stored; the replay supplies one of its own.
  INTERCEPT(RecordSurface(Cylinder, slices, stacks, base, top, height));
  __real_gluCylinder(quadric, base, top, height, slices, stacks);
}
void __wrap_gluDeleteQuadric(GLUquadric* quadric) {
  // Under Skip this must return before GLU sees the pointer, which is then the address of
  // skippedQuadric and no GLU object.
  INTERCEPT(Record(DeleteQuadric));
  __real_gluDeleteQuadric(quadric);
}
void __wrap_gluDisk(GLUquadric* quadric, GLdouble inner, GLdouble outer, GLint slices,
                    GLint loops) {
  INTERCEPT(RecordSurface(Disk, slices, loops, inner, outer));
  __real_gluDisk(quadric, inner, outer, slices, loops);
}
GLUquadric* __wrap_gluNewQuadric() {
  // A value has to be returned here, so the macro does not fit. Keep the mode unchanged from this
  // call to the matching gluDeleteQuadric: a quadric handed out under Skip would otherwise reach
  // GLU as if it were real.
  if (mode == GlCalls::Skip) return reinterpret_cast<GLUquadric*>(&skippedQuadric);
  if (mode == GlCalls::Record) Record(NewQuadric);
  return __real_gluNewQuadric();
}
void __wrap_gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble near, GLdouble far) {
  INTERCEPT(Record(Perspective, fovy, aspect, near, far));
  __real_gluPerspective(fovy, aspect, near, far);
}
void __wrap_gluQuadricDrawStyle(GLUquadric* quadric, GLenum style) {
  INTERCEPT(RecordEnums(QuadricDrawStyle, style));
  __real_gluQuadricDrawStyle(quadric, style);
}
void __wrap_gluQuadricOrientation(GLUquadric* quadric, GLenum orientation) {
  INTERCEPT(RecordEnums(QuadricOrientation, orientation));
  __real_gluQuadricOrientation(quadric, orientation);
}
void __wrap_gluQuadricTexture(GLUquadric* quadric, GLboolean texture) {
  INTERCEPT(RecordEnums(QuadricTexture, texture));
  __real_gluQuadricTexture(quadric, texture);
}
void __wrap_gluSphere(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks) {
  INTERCEPT(RecordSurface(Sphere, slices, stacks, radius));
  __real_gluSphere(quadric, radius, slices, stacks);
}

}  // extern "C"

void SetGlCalls(GlCalls newMode) {
  // Only entering Record clears. Going from Record to Real or Skip keeps the calls for
  // ReplayRecording, while choosing Record a second time starts over.
  if (newMode == GlCalls::Record) recording.clear();
  mode = newMode;
}

void ClearRecording() {
  // The vector keeps its capacity, so the next recording of similar length needs few or no new
  // allocations.
  recording.clear();
}

int RecordedCalls() {
  // Counts calls and not frames: two frames recorded without clearing give the sum of both.
  return static_cast<int>(recording.size());
}

// Goes to the __real_ functions directly, so it works the same in every mode and adds nothing to
// the vector it is walking. The GL context the calls need must be current. State changes take
// effect again as well, so the outcome depends on the GL state at the start unless the recording
// sets it.
void ReplayRecording() {
  // The drawing code keeps one quadric alive at a time.
  GLUquadric* quadric = nullptr;
  // Takes the answers of replayed queries, with room for those that give up to sixteen values,
  // such as a matrix.
  GLint ignored[16];
  for (const Call& c : recording) {
    switch (c.op) {
      case Begin:
        __real_glBegin(c.e[0]);
        break;
      case Clear:
        __real_glClear(c.e[0]);
        break;
      case Color3f:
        // The doubles came from floats, so narrowing them back gives exactly the recorded values.
        __real_glColor3f(c.d[0], c.d[1], c.d[2]);
        break;
      case Enable:
        __real_glEnable(c.e[0]);
        break;
      case End:
        __real_glEnd();
        break;
      case GetIntegerv:
        __real_glGetIntegerv(c.e[0], ignored);
        break;
      case Lightfv:
        // Passes the copy held in the entry, not the array the drawing code used.
        __real_glLightfv(c.e[0], c.e[1], c.f);
        break;
      case LoadIdentity:
        __real_glLoadIdentity();
        break;
      case Materialfv:
        __real_glMaterialfv(c.e[0], c.e[1], c.f);
        break;
      case MatrixMode:
        __real_glMatrixMode(c.e[0]);
        break;
      case MultMatrixf:
        __real_glMultMatrixf(c.f);
        break;
      case Normal3d:
        __real_glNormal3d(c.d[0], c.d[1], c.d[2]);
        break;
      case PolygonMode:
        __real_glPolygonMode(c.e[0], c.e[1]);
        break;
      case PopMatrix:
        __real_glPopMatrix();
        break;
      case PushMatrix:
        __real_glPushMatrix();
        break;
      case Rotated:
        __real_glRotated(c.d[0], c.d[1], c.d[2], c.d[3]);
        break;
      case Scaled:
        __real_glScaled(c.d[0], c.d[1], c.d[2]);
        break;
      case ShadeModel:
        __real_glShadeModel(c.e[0]);
        break;
      case Translated:
        __real_glTranslated(c.d[0], c.d[1], c.d[2]);
        break;
      case Translatef:
        __real_glTranslatef(c.d[0], c.d[1], c.d[2]);
        break;
      case Vertex3d:
        __real_glVertex3d(c.d[0], c.d[1], c.d[2]);
        break;
      case Viewport:
        // Back to integers without loss: a width of 800 was stored as 800.0.
        __real_glViewport(c.d[0], c.d[1], c.d[2], c.d[3]);
        break;
      case Cylinder:
        // Uses the quadric of the latest NewQuadric entry, so a recording has to begin before the
        // drawing code creates its quadric; otherwise this pointer is still null.
        __real_gluCylinder(quadric, c.d[0], c.d[1], c.d[2], c.e[0], c.e[1]);
        break;
      case DeleteQuadric:
        // The pointer is stale from here until the next NewQuadric entry replaces it, which suits
        // drawing code that creates, uses and deletes one quadric after another.
        __real_gluDeleteQuadric(quadric);
        break;
      case Disk:
        __real_gluDisk(quadric, c.d[0], c.d[1], c.e[0], c.e[1]);
        break;
      case NewQuadric:
        // Each replay creates a new quadric, and the recorded DeleteQuadric frees it. A recording
        // that stops between the two would leave one behind on each replay.
        quadric = __real_gluNewQuadric();
        break;
      case Perspective:
        __real_gluPerspective(c.d[0], c.d[1], c.d[2], c.d[3]);
        break;
      case QuadricDrawStyle:
        // Draw style, orientation and texture are state of the quadric object, so they must be
        // replayed after its creation and before the surfaces they shape; recorded order ensures
        // this.
        __real_gluQuadricDrawStyle(quadric, c.e[0]);
        break;
      case QuadricOrientation:
        __real_gluQuadricOrientation(quadric, c.e[0]);
        break;
      case QuadricTexture:
        __real_gluQuadricTexture(quadric, c.e[0]);
        break;
      case Sphere:
        // The radius is the only size in d; slices and stacks come back from e in the order
        // RecordSurface stored them.
        __real_gluSphere(quadric, c.d[0], c.e[0], c.e[1]);
        break;
    }
  }
}
