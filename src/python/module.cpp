// `import modeler`: the figure in Python. Poses as values, pictures as NumPy arrays equal to
// modeler-render's, every file format through the same plan and saves, and the joints'
// places in a picture. Requests are read by modeler-render's own option parser, so a
// refused request is refused in the command line's words.
#include <pybind11/eval.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <climits>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "figure/animation_cycle.h"
#include "formats/png_writer.h"
#include "python/drawing.h"
#include "python/pose_binding.h"
#include "render/key_frames.h"
#include "render/key_poses.h"

namespace py = pybind11;

namespace {

// The pose a call names: None for the fresh start's, a Pose, or the path of a position file.
Pose PoseOf(const py::object& given) {
  // The Pose is cast out by value, so the caller holds a copy it can draw from once the GIL is
  // released; call this while the GIL is still held.
  if (given.is_none()) return StartingPose();
  if (py::isinstance<Pose>(given)) return given.cast<Pose>();
  throw py::type_error("a pose is a modeler.Pose or None, not " +
                       std::string(py::str(given.get_type().attr("__name__"))));
}

// Goes through Python's str, so an int too large for any C++ type keeps all its digits and is left
// for the option parser to judge.
std::string Text(const py::handle& value) {
  return py::str(value).cast<std::string>();
}

// "WxH" of size, (width, height).
// A whole number, not a bool (which Python counts as one).
bool IsWholeNumber(const py::handle& value) {
  // NumPy's integer scalars are not Python ints, so they are refused here too.
  return py::isinstance<py::int_>(value) && !py::isinstance<py::bool_>(value);
}

// Makes the text that --size takes: (800, 600) gives "800x600". Only the shape and the types are
// checked here; a zero, negative or huge size goes on as text, for Parse to judge.
std::string SizeArgument(const py::object& size) {
  // The order matters: len and the indexing raise errors of their own on an object that is no
  // sequence, so the sequence test comes first and the length is known to be 2 before either item
  // is read.
  if (!py::isinstance<py::sequence>(size) || py::isinstance<py::str>(size) || py::len(size) != 2 ||
      !IsWholeNumber(size[py::int_(0)]) || !IsWholeNumber(size[py::int_(1)])) {
    throw py::type_error("size is (width, height), two whole numbers of pixels");
  }
  return Text(size[py::int_(0)]) + "x" + Text(size[py::int_(1)]);
}

// Turns a failed drawing into a Python exception and never returns. The type is chosen partly by
// how the message begins, so rewording those messages where they are made changes what Python
// callers catch. Needs the GIL, so callers let their release scope end first.
void RaiseProblem(const DrawingResult& result) {
  const std::string& problem = result.problem;
  // rfind from position 0 can only match at the very start, so this is a test for a prefix. It
  // comes before the status is looked at: a missing OpenGL is a RuntimeError whatever the status.
  if (problem.rfind("no off-screen OpenGL", 0) == 0 ||
      problem.rfind("the off-screen OpenGL", 0) == 0) {
    throw std::runtime_error(problem);
  }
  // An impossible request is the caller's to change, hence ValueError, but one whose message
  // starts with "cannot " falls through to the OSError below, with the remaining failures.
  if (result.status == RenderImpossible && problem.rfind("cannot ", 0) != 0) {
    throw py::value_error(problem);
  }
  // The error must be set before the throw: error_already_set picks up the pending Python error
  // when it is constructed. Only a text is given, so the exception's errno stays None.
  PyErr_SetString(PyExc_OSError, problem.c_str());
  throw py::error_already_set();
}

// Reads the request as modeler-render's command line; ValueError in its words when refused.
RenderOptions Parse(const std::vector<std::string>& arguments) {
  // These pointers borrow the strings of arguments, which must stay unchanged until the parser
  // returns. There is no program name in front: the first entry is already an option.
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  RenderOptions options;
  std::string problem;
  const CommandLine read =
      ParseRenderOptions(static_cast<int>(argv.size()), argv.data(), &options, &problem);
  if (read == CommandLine::Invalid) throw py::value_error(problem);
  // The parser can accept a command line that asks for no rendering; refusing it here means that
  // callers only ever get options to draw with.
  if (read != CommandLine::Render) throw py::value_error("not a request for pictures or files");
  return options;
}

// The options of one picture: what render and joints take.
RenderOptions PictureRequest(const py::object& size, const std::string& mode,
                             const std::string& quality, int antialias, bool transparent) {
  // Each value is an argument of its own, so an unknown mode or quality reaches the parser whole
  // and is refused with its message.
  std::vector<std::string> arguments = {
      "--size",      SizeArgument(size),       "--mode", mode, "--quality", quality,
      "--antialias", std::to_string(antialias)};
  if (transparent) arguments.push_back("--transparent");
  // An output is named so that the request counts as one for a picture. Nothing is written to it:
  // Render and Joints take their results in memory, from DrawPose and FindJoints.
  arguments.insert(arguments.end(), {"--png", "-"});
  return Parse(arguments);
}

// Reads everything it needs from Python first, draws without the GIL, then takes the GIL back to
// raise or to build the array.
py::array Render(const py::object& pose, const py::object& size, const std::string& mode,
                 const std::string& quality, int antialias, bool transparent) {
  const Pose drawn = PoseOf(pose);
  const RenderOptions options = PictureRequest(size, mode, quality, antialias, transparent);
  // Held by a unique_ptr until the array is built, so that an exception from the drawing or from
  // RaiseProblem frees the pixels.
  auto pixels = std::make_unique<std::vector<unsigned char>>();
  DrawingResult result;
  {
    // DrawPose waits for its turn on the drawing mutex. Waiting with the GIL held could deadlock:
    // a Write in another thread holds that mutex while its stop check waits for the GIL.
    const py::gil_scoped_release release;
    result = DrawPose(options, drawn, pixels.get());
  }
  if (result.status != RenderDone) RaiseProblem(result);
  // Must agree with the bytes a pixel that DrawPose filled in: an 800 by 600 picture is 1,440,000
  // bytes at 3 channels and 1,920,000 at 4.
  const py::ssize_t channels = options.transparent ? 4 : 3;
  std::vector<unsigned char>* data = pixels.release();
  // The array owns the pixels as they were drawn: no copy.
  const py::capsule owner(
      data, [](void* held) { delete static_cast<std::vector<unsigned char>*>(held); });
  // Given a base object, pybind11 wraps the memory instead of copying it. The array and its views
  // keep the capsule alive, and its deleter frees the vector when the last of them goes.
  const py::array array = py::array_t<unsigned char>(
      {static_cast<py::ssize_t>(options.height), static_cast<py::ssize_t>(options.width), channels},
      data->data(), owner);
  // A view as a Picture, which a notebook shows; numpy.asarray gives back the plain array.
  return array.attr("view")(py::module_::import("modeler").attr("Picture"));
}

// The PNG of a picture array, (height, width, 3 or 4) of bytes; None for any other array.
py::object PictureToPng(const py::array& given) {
  // A sliced or strided picture is copied into contiguous rows here, as the PNG writer gets a bare
  // pointer. Without the forcecast flag NumPy converts only where no value can be lost, so an
  // array of floats gives an empty handle, with the error cleared, and the answer is None.
  const auto pixels = py::array_t<unsigned char, py::array::c_style>::ensure(given);
  // The number of dimensions is tested before shape(2), which throws on an array with fewer. The
  // INT_MAX tests keep the casts to int below from cutting a size short.
  if (!pixels || pixels.ndim() != 3 || (pixels.shape(2) != 3 && pixels.shape(2) != 4) ||
      pixels.shape(0) > INT_MAX || pixels.shape(1) > INT_MAX) {
    return py::none();
  }
  // The array's shape has the height first and the writer takes the width first: a (600, 800, 3)
  // array is passed as 800, 600 and 3.
  const std::vector<unsigned char> png =
      PngBytesTopDown(static_cast<int>(pixels.shape(1)), static_cast<int>(pixels.shape(0)),
                      pixels.data(), static_cast<int>(pixels.shape(2)));
  if (png.empty()) return py::none();
  return py::bytes(reinterpret_cast<const char*>(png.data()), png.size());
}

py::dict JointRecord(const PictureJoint& joint) {
  py::dict record;
  record["model"] = py::make_tuple(joint.model[0], joint.model[1], joint.model[2]);
  record["pixel"] = py::make_tuple(joint.x, joint.y);
  record["depth"] = joint.depth;
  // The cast gives Python a plain int, which compares directly with 0, 1 and 2.
  record["visibility"] = static_cast<int>(joint.visibility);
  return record;
}

// Takes no mode, antialias or transparent, as none of them moves a joint; fixed values fill their
// places in the request.
py::dict Joints(const py::object& pose, const py::object& size, const std::string& quality) {
  const Pose drawn = PoseOf(pose);
  const RenderOptions options = PictureRequest(size, "normal", quality, 1, false);
  PictureJoints joints{};
  DrawingResult result;
  {
    const py::gil_scoped_release release;
    result = FindJoints(options, drawn, &joints);
  }
  if (result.status != RenderDone) RaiseProblem(result);
  py::dict table;
  // The joints and their names share one index, so the dict's order is that of modeler.JOINTS.
  for (int j = 0; j < FigureJointCount; j++) table[FigureJoints[j].name] = JointRecord(joints[j]);
  return table;
}

py::object Cycle(double t, const py::object& pose) {
  // The finite test is needed as well as the limit: NaN compares false with everything and would
  // pass the second test alone.
  if (!std::isfinite(t) || std::fabs(t) > PoseNumberLimit) {
    throw py::value_error(NumberBeyondLimit("Animation", t));
  }
  const AnimatedJoints joints = AnimationCycle(t);
  if (pose.is_none()) {
    py::dict values;
    // A joint value carries the index of its control, not a name; the label comes from the
    // controls' table.
    for (const JointValue& joint : joints) values[FigureControls[joint.control].name] = joint.value;
    return std::move(values);
  }
  // A copy, so the caller's Pose is unchanged. Animation is set beside the joints, so that the
  // pose's Animation value and its joints agree.
  Pose moved = PoseOf(pose);
  moved.controls[Animation] = t;
  SetJoints(joints, &moved);
  return py::cast(moved);
}

// Flattens a pose into the row of numbers a TweenKey holds: seven for the camera, then the
// controls in their own order. KeyedPose turns such rows back into poses, so a change of the order
// or the count here must be matched there.
std::vector<double> NumbersOf(const Pose& pose) {
  const CameraPlacement& c = pose.camera;
  std::vector<double> numbers = {c.elevation, c.azimuth,  c.dolly,   c.spare,
                                 c.target.x,  c.target.y, c.target.z};
  numbers.insert(numbers.end(), pose.controls, pose.controls + FigureControlCount);
  return numbers;
}

// The frames, the two keys and the numbered output only make the request complete; the
// interpolation alone is kept from it.
Interpolation InterpolationOf(const std::string& how) {
  // The command line's reader, for its words.
  return Parse(
             {"--frames", "2", "--key", "a", "--key", "b", "--interpolation", how, "--png", "-%d"})
      .interpolation;
}

// Works in three steps: read the keys into poses and key arguments, let PlaceKeyFrames give each
// key its frame, then work out every frame from the placed keys.
std::vector<Pose> Tween(const py::sequence& keys, int frames, const std::string& how) {
  // Read before the keys, so a bad interpolation is reported first.
  const Interpolation interpolation = InterpolationOf(how);
  std::vector<KeyArgument> arguments;
  std::vector<Pose> poses;
  for (const py::handle key : keys) {
    KeyArgument argument;
    std::string typedFrame;
    // Only a tuple of exactly two is a (pose, frame) pair. Anything else is taken as a pose, so a
    // pair written as a list ends in PoseOf's TypeError.
    if (py::isinstance<py::tuple>(key) && py::len(key) == 2) {
      const py::tuple pair = py::reinterpret_borrow<py::tuple>(key);
      poses.push_back(PoseOf(py::reinterpret_borrow<py::object>(pair[0])));
      argument.hasFrame = true;
      if (!IsWholeNumber(pair[1])) throw py::type_error("a key's frame is a whole number");
      // A frame past every run reads as the largest int, as on the command line.
      int overflow = 0;
      const long long frame = PyLong_AsLongLongAndOverflow(pair[1].ptr(), &overflow);
      if (overflow < 0 || frame < 0) throw py::value_error("a key's frame is 0 or more");
      argument.frame = overflow > 0 || frame > INT_MAX ? INT_MAX : static_cast<int>(frame);
      typedFrame = "@" + std::string(py::str(pair[1]));
    } else {
      poses.push_back(PoseOf(py::reinterpret_borrow<py::object>(key)));
    }
    // What the command line's messages call the key by: its file there, its place here.
    argument.file = "#" + std::to_string(arguments.size() + 1);
    // The second key, placed at frame 10, is called "#2@10" in messages; without a frame it is
    // just "#2".
    argument.typed = argument.file + typedFrame;
    arguments.push_back(argument);
  }
  // Checked before any placing, so the keys are spread over at least two frames and the list built
  // below stays within FrameLimit.
  if (frames < 2 || frames > FrameLimit) {
    throw py::value_error("bad frame count " + std::to_string(frames) + ": give 2 to " +
                          std::to_string(FrameLimit));
  }
  std::vector<int> placed;
  std::string problem;
  // Gives one frame for each key, in the keys' order: placed[k] belongs to poses[k], as the loop
  // above adds to both lists once a key.
  if (!PlaceKeyFrames(arguments, frames, &placed, &problem)) throw py::value_error(problem);
  std::vector<TweenKey> tweenKeys;
  for (std::size_t k = 0; k < poses.size(); k++)
    tweenKeys.push_back({placed[k], NumbersOf(poses[k])});
  std::vector<Pose> tweened;
  for (int frame = 0; frame < frames; frame++) {
    tweened.push_back(KeyedPose(tweenKeys, interpolation, frame));
  }
  return tweened;
}

// Translates the call into modeler-render's arguments, has Parse check them, then runs the request
// without the GIL. What has no text form, such as poses held in memory and the stop check, travels
// in RunInput instead.
void Write(const py::object& what, const py::kwargs& request) {
  std::vector<std::string> arguments;
  RunInput input;
  input.showProgress = false;
  // Ctrl-C stops a long run between two frames, as KeyboardInterrupt.
  bool interrupted = false;
  // Called during RunRequest, when this thread has let the GIL go, so it takes it back for the
  // check. PyErr_CheckSignals runs the pending signal handlers and leaves their exception set; it
  // stays pending until it is thrown after the run. The flag is captured by reference, so input
  // must not outlive this call.
  input.stopped = [&interrupted] {
    const py::gil_scoped_acquire hold;
    interrupted = PyErr_CheckSignals() != 0;
    return interrupted;
  };
  // Declared out here because input.pose points at it until RunRequest returns.
  Pose pose;
  if (py::isinstance<Pose>(what)) {
    pose = what.cast<Pose>();
    // With the pose handed over in memory, no --pose argument is added.
    input.pose = &pose;
  } else if (py::isinstance<py::str>(what) || py::hasattr(what, "__fspath__")) {
    // Tested before the sequence case, as a str is a sequence too and would be read as a list of
    // poses, one a character.
    arguments.insert(arguments.end(), {"--pose", PathOf(what)});
  } else if (py::isinstance<py::sequence>(what)) {
    for (const py::handle frame : what) {
      input.framePoses.push_back(PoseOf(py::reinterpret_borrow<py::object>(frame)));
    }
    // The test is for the name alone, so frames=None is refused as well; the same holds for the
    // three names below.
    if (request.contains("frames")) {
      throw py::value_error("a list of poses makes its own frames: give no frames");
    }
    // Each pose of the list is a whole frame, its camera included.
    for (const char* own : {"keys", "camera", "turntable"}) {
      if (request.contains(own)) {
        throw py::value_error(std::string("a list of poses holds each frame's camera and "
                                          "controls: give no ") +
                              own);
      }
    }
    // The list's length becomes the frame count, so five poses give "--frames 5". An empty list
    // goes on as "--frames 0", for Parse to judge.
    arguments.insert(arguments.end(), {"--frames", std::to_string(input.framePoses.size())});
  } else if (!what.is_none()) {
    throw py::type_error("write takes a Pose, a list of poses, a position file's path or None");
  }
  // Keyword and option share one name, png and --png, so another option of one of these four kinds
  // needs only an entry in its table. size, camera and keys have conversions of their own and are
  // handled after the tables.
  static const char* const files[] = {"png", "bmp", "ray", "pov", "gltf", "obj", "video", "joints"};
  static const char* const numbers[] = {"frames", "first", "last", "antialias", "fps"};
  static const char* const words[] = {"mode", "quality", "interpolation"};
  static const char* const flags[] = {"transparent", "turntable"};
  for (const auto& item : request) {
    const std::string name = Text(item.first);
    const py::object value = py::reinterpret_borrow<py::object>(item.second);
    // Set by whichever table or branch recognises the name; if none does, the call fails with a
    // TypeError, as Python's own functions do.
    bool known = false;
    for (const char* file : files) {
      if (name != file) continue;
      known = true;
      // None means the option was not given, so a caller can pass its own optional arguments
      // straight on. The words and numbers below do the same.
      if (!value.is_none()) arguments.insert(arguments.end(), {"--" + name, PathOf(value)});
    }
    for (const char* number : numbers) {
      if (name != number) continue;
      known = true;
      if (value.is_none()) continue;
      if (!IsWholeNumber(value)) {
        throw py::type_error(name + " is a whole number");
      }
      arguments.insert(arguments.end(), {"--" + name, Text(value)});
    }
    for (const char* word : words) {
      if (name != word) continue;
      known = true;
      if (!value.is_none())
        arguments.insert(arguments.end(), {"--" + name, value.cast<std::string>()});
    }
    for (const char* flag : flags) {
      if (name != flag) continue;
      known = true;
      // A flag has no value on the command line, so False, like None, is told by leaving it out.
      if (value.cast<bool>()) arguments.push_back("--" + name);
    }
    if (name == "size") {
      known = true;
      if (!value.is_none()) arguments.insert(arguments.end(), {"--size", SizeArgument(value)});
    } else if (name == "camera") {
      known = true;
      // Goes on to the next keyword, passing over the check at the loop's end, which is harmless
      // as known is already set.
      if (value.is_none()) continue;
      std::ostringstream text;
      // Nine significant digits bring back any float exactly; the stream's usual six would turn
      // 123.4567 into 123.457. The numbers are joined by commas, as in "30,45,0,0,0,1.5", and how
      // many there are is left to Parse.
      text.precision(9);
      const std::vector<double> camera = value.cast<std::vector<double>>();
      for (std::size_t i = 0; i < camera.size(); i++) text << (i ? "," : "") << camera[i];
      arguments.insert(arguments.end(), {"--camera", text.str()});
    } else if (name == "keys") {
      known = true;
      if (value.is_none()) continue;
      // Each key becomes a --key of its own, in the order given.
      for (const py::handle key : value) {
        arguments.insert(arguments.end(),
                         {"--key", PathOf(py::reinterpret_borrow<py::object>(key))});
      }
    }
    if (!known) throw py::type_error("write() got an unexpected keyword argument '" + name + "'");
  }
  // All arguments are gathered and parsed before anything runs, so a refused call has drawn and
  // written nothing.
  const RenderOptions options = Parse(arguments);
  DrawingResult result;
  {
    // Besides letting other threads run, this is what lets the stop check take the GIL from inside
    // the run.
    const py::gil_scoped_release release;
    result = RunRequest(options, input);
  }
  // Comes before the status: the Python exception is already set and must be the one raised,
  // whatever status the stopped run ended with.
  if (interrupted) throw py::error_already_set();
  if (result.status != RenderDone) RaiseProblem(result);
}

}  // namespace

PYBIND11_MODULE(modeler, module) {
  module.doc() = R"(The jointed figure on its ground slab, posed, drawn and written from Python.

Pictures come from one off-screen OpenGL context made on first use and kept, and are
exactly the pixels modeler-render --png writes for the same request. Files are written
through modeler-render's own output plan, checks and atomic saves.)";
  // Comes before the functions, as pybind11 writes their signatures when they are defined and can
  // name Pose there only once it is bound.
  BindPose(module);

  // In the table's order, which is also the order of the controls in a Pose; a tuple, so that
  // callers cannot alter it.
  py::list controls;
  for (const FigureControlRow& row : FigureControls) controls.append(row.name);
  module.attr("CONTROLS") = py::tuple(controls);
  py::list joints;
  for (const FigureJoint& joint : FigureJoints) joints.append(joint.name);
  module.attr("JOINTS") = py::tuple(joints);

  // Picture, defined just below, calls this by its global name: the Python code runs with this
  // module's __dict__ as its globals. That code also imports numpy at once, so importing modeler
  // needs NumPy installed.
  module.def("_png", &PictureToPng, py::arg("picture"),
             "The PNG file's bytes of a picture array, or None for an array that is none.");
  // A subclass of NumPy's array in Python itself: NumPy's own subclassing, with nothing of
  // the array's to copy or wrap.
  py::exec(R"(
def _picture_class():
    import numpy

    class Picture(numpy.ndarray):
        """A picture from modeler.render: a NumPy array of (height, width, 3 or 4) bytes, top row
first, that a notebook shows as a PNG. numpy.asarray(picture) is the plain array, no copy."""

        def _repr_png_(self):
            """The picture as a PNG file's bytes, for notebooks."""
            return _png(self)

        def __array_wrap__(self, array, context=None):
            """What NumPy computes from a picture is a plain array, or a number."""
            plain = array.view(numpy.ndarray)
            return plain[()] if plain.ndim == 0 else plain

    # Named as modeler.Picture, so that pickle finds it there.
    Picture.__module__ = "modeler"
    Picture.__qualname__ = "Picture"
    return Picture


Picture = _picture_class()
del _picture_class
)",
           module.attr("__dict__"));

  // Everything after pose is keyword-only, so options can be added or reordered without changing
  // what an existing call means.
  module.def("render", &Render, py::arg("pose") = py::none(), py::kw_only(),
             py::arg("size") = py::make_tuple(800, 600), py::arg("mode") = "normal",
             py::arg("quality") = "medium", py::arg("antialias") = 1,
             py::arg("transparent") = false,
             R"(The picture of pose (None: the fresh start's) as a NumPy uint8 array of shape
(height, width, 3), or (height, width, 4) with transparent, top row first (a
modeler.Picture, which a notebook shows; numpy.asarray gives the plain array): exactly the
pixels modeler-render --png writes for the same --size, --mode, --quality, --antialias and
--transparent. Releases the GIL while drawing; calls from several threads draw in turn.)");
  // The defaults for size and quality repeat those of render, so that joints(pose) describes the
  // picture render(pose) returns; change them together.
  module.def("joints", &Joints, py::arg("pose") = py::none(), py::kw_only(),
             py::arg("size") = py::make_tuple(800, 600), py::arg("quality") = "medium",
             R"(Where each of the figure's joints (modeler.JOINTS) is in the picture render makes of
the same pose and size: a dict from joint name to a dict of "model", its (x, y, z) in the
model's space, as the glTF and OBJ files place the figure; "pixel", its (x, y) in the
picture, x to the right and y down from the top left corner, a pixel's centre at .5;
"depth", its distance in front of the eye along the view's axis; and "visibility", COCO's
flag: 2 seen, 1 in the picture but hidden behind the figure, 0 outside the picture.)");
  module.def("cycle", &Cycle, py::arg("t"), py::arg("pose") = py::none(),
             R"(The animation cycle at Animation value t: without pose, a dict of the nine joints it
sets, label to value, in the order it sets them; with a pose, a copy of it with Animation t
and those joints set, as moving the Animation slider there does.)");
  module.def("tween", &Tween, py::arg("keys"), py::arg("frames"),
             py::arg("interpolation") = "smooth",
             R"(The poses of frames frames tweened from keys, as --key tweens position files: keys
is a list of Poses, spread evenly from frame 0 to frames-1, or of (Pose, frame) pairs.
interpolation is "smooth" (a curve that never overshoots a key) or "linear". At a key's
frame the key itself comes back.)");
  // The options arrive as kwargs, so pybind11 checks neither their names nor their types: Write
  // does both itself.
  module.def("write", &Write, py::arg("what") = py::none(),
             R"(Writes files as modeler-render does: what is a Pose, None (the fresh start), the
path of a position file (--pose), or a list of Poses, one a frame. Keyword arguments are
the command line's options: png, bmp, ray, pov, gltf, obj, video and joints name the files;
size=(w, h), mode, quality, antialias, transparent, frames, first, last, camera (six
numbers), turntable, keys (position files, "FILE@FRAME" as --key), interpolation and fps.
A request the command line refuses raises ValueError in its words and writes nothing; a
file that cannot be written raises OSError with its reason.)");
}
