/*
 * Gives Python a Pose class and a read_pose function, both registered by BindPose. Control keys go
 * through ControlIndex, and numbers set from Python or restored from a pickle go through Checked
 * before they are stored, so a refused one raises and leaves the pose as it was. Files come in
 * through ReadPose and go out through WritePositionFile. Numbers and FromNumbers must keep one
 * order, since pickling writes with the first and restores with the second.
 */
#include "python/pose_binding.h"

#include <pybind11/stl.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <tuple>
#include <vector>

#include "formats/position_file.h"
#include "render/pose_input.h"

namespace py = pybind11;

namespace {

// A control by its label in the control list or by its index (negative from the end).
int ControlIndex(const py::object& key) {
  if (py::isinstance<py::str>(key)) {
    const std::string label = key.cast<std::string>();
    for (int i = 0; i < FigureControlCount; i++) {
      if (label == FigureControls[i].name) return i;
    }
    throw py::key_error("no control is named " + label);
  }
  // Python's bool is a subclass of int, so without the second test pose[True] would quietly mean
  // control 1.
  if (!py::isinstance<py::int_>(key) || py::isinstance<py::bool_>(key)) {
    throw py::type_error("a control is named by its label or its index, not by " +
                         std::string(py::str(key.get_type().attr("__name__"))));
  }
  int overflow = 0;
  long long index = PyLong_AsLongLongAndOverflow(key.ptr(), &overflow);
  // On overflow the call returns -1, which would pass for the last control. With 14 controls this
  // gives -15 instead, which the next line raises to -1, and the range test then refuses it.
  if (overflow) index = -1 - FigureControlCount;
  if (index < 0) index += FigureControlCount;
  if (index < 0 || index >= FigureControlCount) {
    throw py::index_error("control index out of range: the pose has " +
                          std::to_string(FigureControlCount) + " controls");
  }
  return static_cast<int>(index);
}

// Returns value unchanged, so that it can wrap a number on its way into a pose. NaN and the
// infinities are refused, while a number of exactly PoseNumberLimit passes. what only names the
// number in the ValueError.
double Checked(const std::string& what, double value) {
  if (!std::isfinite(value) || std::fabs(value) > PoseNumberLimit) {
    throw py::value_error(NumberBeyondLimit(what, value));
  }
  return value;
}

// Compares exactly, with no tolerance, so poses that print alike may still differ. The spare
// number counts too.
bool Equal(const Pose& a, const Pose& b) {
  const CameraPlacement& p = a.camera;
  const CameraPlacement& q = b.camera;
  if (std::tie(p.elevation, p.azimuth, p.dolly, p.spare, p.target.x, p.target.y, p.target.z) !=
      std::tie(q.elevation, q.azimuth, q.dolly, q.spare, q.target.x, q.target.y, q.target.z)) {
    return false;
  }
  for (int i = 0; i < FigureControlCount; i++) {
    if (a.controls[i] != b.controls[i]) return false;
  }
  return true;
}

// The pose's 21 numbers: the camera's seven as a position file's first line holds them, then
// the fourteen controls.
py::tuple Numbers(const Pose& pose) {
  const CameraPlacement& c = pose.camera;
  py::list numbers;
  for (double n : {c.elevation, c.azimuth, c.dolly, c.spare, c.target.x, c.target.y, c.target.z}) {
    numbers.append(n);
  }
  for (double value : pose.controls) numbers.append(value);
  return py::tuple(numbers);
}

// The inverse of Numbers, called when a pose is unpickled. The length is tested before any element
// is read, and each number is checked as if it were set from Python, so a damaged state raises
// ValueError.
Pose FromNumbers(const py::tuple& numbers) {
  if (numbers.size() != 7 + FigureControlCount) {
    throw py::value_error("a pose has " + std::to_string(7 + FigureControlCount) + " numbers");
  }
  Pose pose = StartingPose();
  // The same order as the list in Numbers; a change to one needs the same change in the other, or
  // unpickled cameras get their numbers mixed up.
  float* camera[7] = {&pose.camera.elevation, &pose.camera.azimuth,  &pose.camera.dolly,
                      &pose.camera.spare,     &pose.camera.target.x, &pose.camera.target.y,
                      &pose.camera.target.z};
  // The check comes before the narrowing, since converting a double beyond float's range is
  // undefined.
  for (int i = 0; i < 7; i++)
    *camera[i] = static_cast<float>(Checked("camera", numbers[i].cast<double>()));
  for (int i = 0; i < FigureControlCount; i++) {
    // The controls follow the camera, so control 0 is numbers[7] and control 13 is numbers[20].
    pose.controls[i] = Checked(FigureControls[i].name, numbers[7 + i].cast<double>());
  }
  return pose;
}

std::string Repr(const Pose& pose) {
  std::ostringstream text;
  // Seven significant digits show a float such as 0.1f as 0.1, without the stray digits of its
  // binary value.
  text.precision(7);
  const CameraPlacement& c = pose.camera;
  text << "modeler.Pose(elevation=" << c.elevation << ", azimuth=" << c.azimuth
       << ", dolly=" << c.dolly << ", target=(" << c.target.x << ", " << c.target.y << ", "
       << c.target.z << ")";
  // Only what differs from the fresh start: a pose has fourteen controls.
  const Pose start = StartingPose();
  std::string changed;
  for (int i = 0; i < FigureControlCount; i++) {
    if (pose.controls[i] == start.controls[i]) continue;
    // A new stream starts at the default six digits, so the precision is set again for each value.
    std::ostringstream value;
    value.precision(7);
    value << pose.controls[i];
    changed += (changed.empty() ? "" : ", ") + std::string("'") + FigureControls[i].name +
               "': " + value.str();
  }
  if (!changed.empty()) text << ", controls={" << changed << "}";
  text << ")";
  return text.str();
}

// A camera number as a property of its own.
template <float CameraPlacement::*Member>
void CameraProperty(py::class_<Pose>& pose, const char* name, const char* doc) {
  // The setter keeps only the pointer name, not the text, so callers must pass a string that
  // outlives the class, such as a literal. The member is a template argument and needs no capture.
  pose.def_property(
      name, [](const Pose& p) { return static_cast<double>(p.camera.*Member); },
      [name](Pose& p, double value) {
        p.camera.*Member = static_cast<float>(Checked(name, value));
      },
      doc);
}

}  // namespace

std::string PathOf(const py::object& path) {
  // os.fspath returns a str as it is and asks other objects for their __fspath__; its TypeError
  // passes on to the Python caller.
  return py::module_::import("os").attr("fspath")(path).cast<std::string>();
}

std::string NumberBeyondLimit(const std::string& what, double value) {
  std::ostringstream text;
  // The limit is printed as a whole number because a stream's default format would show a double
  // of 1000000 as 1e+06.
  text << "bad " << what << " " << value << ": each number must be finite and at most "
       << static_cast<long>(PoseNumberLimit) << " in size";
  return text.str();
}

// Pose is registered before read_pose is defined, so that pybind11 can show the Python name of the
// return type in that function's signature.
void BindPose(py::module_& module) {
  py::class_<Pose> pose(
      module, "Pose",
      R"(A pose of the figure: where the camera stands and the value of each control.

Pose() is the pose of a fresh start. Controls are reached by the labels the control
list shows, pose["Left Upper Arm X-Rot"] = -20, or by index, pose[4]; the camera's
numbers by name: elevation and azimuth in radians, the signed distance dolly, the spare
number a position file carries, and the point looked at, target. Poses compare with ==,
copy with copy.copy and pickle, so they can be handed to other processes.)");
  pose.def(py::init(&StartingPose), "The pose of a fresh start.");
  pose.def(
      "__getitem__",
      [](const Pose& p, const py::object& key) { return p.controls[ControlIndex(key)]; },
      py::arg("control"), "A control's value, by its label or index.");
  pose.def(
      "__setitem__",
      [](Pose& p, const py::object& key, double value) {
        // The key is resolved first, so a bad key is reported before a bad value, and the error
        // can give the control's label even when the key was an index.
        const int index = ControlIndex(key);
        p.controls[index] = Checked(FigureControls[index].name, value);
      },
      py::arg("control"), py::arg("value"),
      "Sets a control, by its label or index; any finite value up to 1000000 in size, as a "
      "position file may hold.");
  pose.def(
      "__len__", [](const Pose&) { return FigureControlCount; }, "The count of controls, 14.");
  // Iterates over a list filled at the call, so setting controls inside the loop does not change
  // the values still to come.
  pose.def(
      "__iter__",
      [](const Pose& p) {
        py::list values;
        for (double value : p.controls) values.append(value);
        return py::iter(values);
      },
      "The controls' values in the control list's order.");
  pose.def(
      "items",
      [](const Pose& p) {
        py::list items;
        for (int i = 0; i < FigureControlCount; i++) {
          items.append(py::make_tuple(FigureControls[i].name, p.controls[i]));
        }
        return items;
      },
      "(label, value) of every control, in the control list's order.");
  CameraProperty<&CameraPlacement::elevation>(pose, "elevation",
                                              "The eye's elevation above the target, radians.");
  CameraProperty<&CameraPlacement::azimuth>(pose, "azimuth",
                                            "The eye's azimuth about the target, radians.");
  CameraProperty<&CameraPlacement::dolly>(
      pose, "dolly", "The eye's signed distance; it lies |dolly| from the target.");
  CameraProperty<&CameraPlacement::spare>(pose, "spare",
                                          "The spare number a position file carries.");
  // The getter builds a new tuple, so one coordinate cannot be changed in place: the whole target
  // is assigned. The setter takes a sequence of numbers, converted by pybind11/stl.h.
  pose.def_property(
      "target",
      [](const Pose& p) {
        return py::make_tuple(p.camera.target.x, p.camera.target.y, p.camera.target.z);
      },
      [](Pose& p, const std::vector<double>& xyz) {
        if (xyz.size() != 3) throw py::value_error("the target is three numbers, x, y and z");
        // All three numbers are checked before the assignment happens, so a bad z does not leave a
        // new x and y behind.
        p.camera.target = {static_cast<float>(Checked("target", xyz[0])),
                           static_cast<float>(Checked("target", xyz[1])),
                           static_cast<float>(Checked("target", xyz[2]))};
      },
      "The point the camera looks at, (x, y, z).");
  // With is_operator, comparing with an object of another type gives NotImplemented rather than a
  // TypeError, so pose == 3 is simply False.
  pose.def(
      "__eq__", [](const Pose& a, const Pose& b) { return Equal(a, b); }, py::is_operator(),
      "Whether every number of the two poses is the same.");
  pose.def(
      "__ne__", [](const Pose& a, const Pose& b) { return !Equal(a, b); }, py::is_operator(),
      "Whether any number of the two poses differs.");
  pose.def(
      "__copy__", [](const Pose& p) { return p; }, "A copy of the pose.");
  // copy.deepcopy passes its memo dictionary, so the parameter has to be accepted although it is
  // not used.
  pose.def(
      "__deepcopy__", [](const Pose& p, const py::dict&) { return p; }, py::arg("memo"),
      "A copy of the pose.");
  pose.def("__repr__", &Repr, "The camera's numbers and the controls that differ from the start.");
  pose.def(py::pickle(&Numbers, &FromNumbers));
  pose.def("numbers", &Numbers,
           "The pose's 21 numbers: the camera's seven as a position file's first line holds them "
           "(elevation, azimuth, dolly, spare, target x, y, z), then the 14 controls.");
  pose.def(
      "save",
      [](const Pose& p, const py::object& file) {
        const std::string path = PathOf(file);
        if (!WritePositionFile(path.c_str(), p)) {
          // Kept at once, since building the message may itself change errno.
          const int error = errno;
          const std::string problem = "cannot write " + path + ": " + std::strerror(error);
          // Python unpacks the tuple into OSError's arguments, which fills errno, strerror and
          // filename and picks a subclass such as PermissionError by the number. The error must be
          // set before error_already_set is constructed, as that takes it over.
          PyErr_SetObject(PyExc_OSError, py::make_tuple(error, problem, path).ptr());
          throw py::error_already_set();
        }
      },
      py::arg("path"),
      "Writes the pose as a position file, as Save Position File writes it; the file is "
      "replaced only once the new one is whole. OSError when it cannot be written.");

  module.def(
      "read_pose",
      [](const py::object& file) {
        const std::string path = PathOf(file);
        PositionRecord record;
        std::string problem;
        // Cleared so that a failure which sets no errno is not reported with a number left by an
        // earlier call.
        errno = 0;
        if (!ReadPose(path, FigureControlCount, &record, &problem)) {
          // A file that is there but holds no pose is a bad value; one that cannot be read,
          // a failure of the system, with its errno.
          const int error = errno;
          const std::string content = "not a position file";
          // The two kinds of failure are told apart by how the message ends, so this text must
          // match ReadPose's wording; if it did not, a bad file would raise OSError instead of
          // ValueError.
          if (problem.size() > content.size() &&
              problem.compare(problem.size() - content.size(), content.size(), content) == 0) {
            throw py::value_error(problem);
          }
          // Without an errno the message is the only argument, so the exception does not claim
          // error 0.
          const py::tuple reason =
              error ? py::make_tuple(error, problem, path) : py::make_tuple(problem);
          PyErr_SetObject(PyExc_OSError, reason.ptr());
          throw py::error_already_set();
        }
        Pose read = StartingPose();
        ApplyPositionRecord(record, &read);
        return read;
      },
      py::arg("path"),
      R"(Reads a position file, as --pose and Open Position File read one, to the same limits:
what the file names is applied over the fresh start's pose. ValueError when the file holds
no pose, OSError when it cannot be read; their text is modeler-render's line.)");
}
