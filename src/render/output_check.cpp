#include "render/output_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "formats/video_writer.h"
#include "render/name_collisions.h"
#include "saving/atomic_file.h"
#include "saving/descriptor_name.h"
#include "saving/file_identity.h"
#include "saving/paths.h"

HeldPipes::~HeldPipes() {
  for (const auto& pipe : pipes_) close(pipe.second);
}

void HeldPipes::Hold(const std::string& name, int fd) {
  pipes_.emplace_back(name, fd);
}

void HeldPipes::Release(const std::string& name) {
  for (auto pipe = pipes_.begin(); pipe != pipes_.end(); ++pipe) {
    if (pipe->first == name) {
      close(pipe->second);
      pipes_.erase(pipe);
      return;
    }
  }
}

namespace {

std::string CannotWrite(const std::string& name, const std::string& reason) {
  return "cannot write " + ShownName(name) + ": " + reason;
}

// Tries the names of the run's files one by one as the save will write them, without
// making or changing any file.
class WriteTrial {
 public:
  WriteTrial(std::size_t fileCount, HeldPipes* pipes) : triedFolders_(fileCount), pipes_(pipes) {}

  // 0 when the file can be written, else the errno of what stands in the way.
  int Try(std::size_t file, const std::string& name, const FileIdentity& identity) {
    if (identity.error != 0) return identity.error;
    // A name ending in "/" names a folder, whatever is there.
    if (LastPartOf(name).empty()) return EISDIR;
    // The save is tried as it will be made, on the same name, except through a link to
    // a file yet to be made: there the save writes straight through the link and would
    // make the file, so the file's own place is tried.
    if (!identity.exists) return TryFolder(file, identity.linked ? identity.path : name, identity);
    if (S_ISDIR(identity.mode)) return EISDIR;
    if (S_ISREG(identity.mode)) {
      // The save never replaces a file that a plain fopen could not write.
      if (access(name.c_str(), W_OK) != 0) return errno;
      return TryFolder(file, name, identity);
    }
    // A pipe, a device or a socket is written directly, as the save does, opened without
    // waiting: a pipe nobody reads fails at once with ENXIO.
    const int fd = open(name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    if (S_ISFIFO(identity.mode)) {
      pipes_->Hold(name, fd);
    } else {
      close(fd);
    }
    return 0;
  }

 private:
  // Whether the save to path, whose file is identity, can make its temporary file beside
  // that file: tried once for each folder in a row of names, by making the temporary file
  // and removing it again.
  int TryFolder(std::size_t file, const std::string& path, const FileIdentity& identity) {
    const std::string folder = FolderOf(identity.path);
    if (folder == triedFolders_[file]) return 0;
    AtomicFile trial;
    if (!trial.Open(path.c_str())) return trial.error();
    trial.Abandon();
    triedFolders_[file] = folder;
    return 0;
  }

  std::vector<std::string> triedFolders_;  // for each file, the last folder tried
  HeldPipes* pipes_;
};

// A file written with a companion and its companion must be files: the first names the
// companion by the last part of its name, and looks for it beside itself.
bool CheckCompanionFile(const PlannedFile& file, const std::string& name, std::string* problem) {
  if (!InfoOf(file.format).companion || DescriptorNamed(name.c_str()) < 0) return true;
  *problem = std::string(InfoOf(file.format).option) + " needs a file name, not " + name +
             ", which names a descriptor: its material library is written beside it";
  return false;
}

// A picture is no text for a terminal, where it would show as noise and may drive it.
bool CheckNoTerminal(const RenderOutput& output, const std::string& name, bool terminal,
                     std::string* problem) {
  if (InfoOf(output.format).text || !terminal) return true;
  *problem = name == StandardStream ? "standard output is a terminal, no place for a picture: "
                                      "redirect it to a file or a pipe"
                                    : name +
                                          " is a terminal, no place for a picture: write "
                                          "it to a file or a pipe";
  return false;
}

// Whether the file of name, whose identity is given, is a terminal: a descriptor of the
// process that is one, or a terminal's device by any name.
bool IsTerminal(const std::string& name, const FileIdentity& identity) {
  if (!identity.exists || !S_ISCHR(identity.mode)) return false;
  const int descriptor = DescriptorNamed(name.c_str());
  if (descriptor >= 0) return isatty(descriptor);
  const int fd = open(name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  const bool terminal = fd >= 0 && isatty(fd);
  if (fd >= 0) close(fd);
  return terminal;
}

// Standard output as the one file of a run: open, and no terminal for a picture.
bool CheckStandardOutput(const RenderOutput& output, const FileIdentity& identity,
                         std::string* problem) {
  if (identity.error != 0) {
    *problem = CannotWrite(StandardStream, std::strerror(identity.error));
    return false;
  }
  return CheckNoTerminal(output, StandardStream, isatty(STDOUT_FILENO), problem);
}

// A video goes back over what it wrote, moving its index to the front: it needs a regular
// file, new or to replace, and no pipe, device or descriptor of the process.
bool CheckVideoFile(const std::string& name, const FileIdentity& identity, std::string* problem) {
  if (DescriptorNamed(name.c_str()) >= 0 || (identity.exists && !S_ISREG(identity.mode))) {
    *problem =
        CannotWrite(name, "a video needs a regular file, as it goes back over what it wrote");
    return false;
  }
  return true;
}

// A GIF keeps its frames beside it until its palette is made: its folder must have room
// for them, or the run would fail only after drawing them all.
bool CheckGifRoom(const std::string& name, const FileIdentity& identity, int frames, int width,
                  int height, std::string* problem) {
  VideoFormat format;
  if (!VideoFormatOfName(name, &format) || format != VideoFormat::Gif) return true;
  struct statvfs disk;
  if (statvfs(FolderOf(identity.path).c_str(), &disk) != 0) return true;  // the save says why
  const std::uint64_t free = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
  const std::uint64_t needed = GifKeptBytes(frames, width, height);
  if (free >= needed) return true;
  const auto megabytes = [](std::uint64_t bytes) {
    return bytes < 10000000 ? std::to_string((bytes + 999) / 1000) + " KB"
                            : std::to_string((bytes + 999999) / 1000000) + " MB";
  };
  *problem =
      CannotWrite(name, "a GIF keeps its " + std::to_string(frames) +
                            " frames on disk until its palette is made, some " + megabytes(needed) +
                            ", and its folder has " + megabytes(free) + " free");
  return false;
}

}  // namespace

bool CheckOutputs(const RenderOptions& options, const std::vector<PlannedFile>& files,
                  HeldPipes* pipes, std::string* problem, bool showProgress) {
  FileIdentifier identifier;
  const bool poseOnInput = options.posePath == StandardStream;
  FileIdentity pose;
  if (poseOnInput) {
    pose = FileIdentifier::IdentifyDescriptor(STDIN_FILENO);
  } else if (!options.posePath.empty()) {
    pose = identifier.Identify(options.posePath);
  }
  // The keys are read as the pose is, and no more to be written over.
  std::vector<FileIdentity> keys;
  for (const KeyArgument& key : options.keys) keys.push_back(identifier.Identify(key.file));

  const int frameCount = options.last - options.first + 1;
  const int progressStep = showProgress && frameCount >= ProgressFrames ? frameCount / 10 : 0;
  NameCollisions collisions(files, options.first, options.last, &identifier);
  WriteTrial trial(files.size(), pipes);
  for (int frame = options.first; frame <= options.last; frame++) {
    for (std::size_t file = 0; file < files.size(); file++) {
      // A file of the whole run is checked once.
      if (!files[file].perFrame && frame != options.first) continue;
      const std::string name = files[file].NameIn(frame);
      FileIdentity identity;
      if (files[file].IsStandardOutput()) {
        identity = FileIdentifier::IdentifyDescriptor(STDOUT_FILENO);
        if (!CheckStandardOutput(options.outputs[files[file].output], identity, problem)) {
          return false;
        }
      } else {
        if (!CheckCompanionFile(files[file], name, problem)) return false;
        identity = identifier.Identify(name);
        if (files[file].format == OutputFormat::Video &&
            (!CheckVideoFile(name, identity, problem) ||
             !CheckGifRoom(name, identity, frameCount, options.width, options.height, problem))) {
          return false;
        }
        if (const int error = trial.Try(file, name, identity)) {
          *problem = CannotWrite(name, std::strerror(error));
          return false;
        }
        if (!CheckNoTerminal(options.outputs[files[file].output], name, IsTerminal(name, identity),
                             problem)) {
          return false;
        }
      }
      // Only a file can be lost by writing over it; a terminal or a pipe cannot.
      if (pose.exists && S_ISREG(pose.mode) && SameFile(identity, pose)) {
        *problem = CannotWrite(name, poseOnInput ? "it is the pose read from standard input"
                                                 : "it is the pose file " + options.posePath);
        return false;
      }
      for (std::size_t k = 0; k < keys.size(); k++) {
        if (keys[k].exists && S_ISREG(keys[k].mode) && SameFile(identity, keys[k])) {
          *problem = CannotWrite(name, "it is the key " + options.keys[k].file);
          return false;
        }
      }
      if (!collisions.Check(file, frame, identity, problem)) return false;
    }
    const int checked = frame - options.first + 1;
    if (progressStep > 0 && checked % progressStep == 0) {
      std::fprintf(stderr, "checked the names of %d of %d frames\n", checked, frameCount);
      std::fflush(stderr);
    }
  }
  return true;
}
