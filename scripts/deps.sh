# Shared by scripts/run, scripts/test and scripts/bench: makes sure the Debian packages the
# project needs are present and builds the tree into build/. Sourced, not run.

# Debian packages, each paired with a file that proves it is installed, so a second run
# skips apt entirely.
modeler_packages=(
  "cmake:/usr/bin/cmake"
  "g++:/usr/bin/g++"
  "make:/usr/bin/make"
  "pkg-config:/usr/bin/pkg-config"
  "libfltk1.3-dev:/usr/include/FL/Fl.H"
  "libgl1-mesa-dev:/usr/include/GL/gl.h"
  "libglu1-mesa-dev:/usr/include/GL/glu.h"
  "libgl1-mesa-dri:/usr/share/doc/libgl1-mesa-dri"
  # modeler-render: off-screen OpenGL through Mesa's EGL, and PNG pictures.
  "libegl-dev:/usr/include/EGL/egl.h"
  "libegl-mesa0:/usr/share/glvnd/egl_vendor.d/50_mesa.json"
  "libpng-dev:/usr/include/png.h"
  # The POV-Ray scenes are checked by rendering them with POV-Ray itself.
  "povray:/usr/bin/povray"
  # The chooser's preview checks PNG data by inflating it.
  "zlib1g-dev:/usr/include/zlib.h"
  # Videos through FFmpeg's libraries; the tests read them back with ffprobe and ffmpeg.
  "libavformat-dev:/usr/share/doc/libavformat-dev"
  "libavcodec-dev:/usr/share/doc/libavcodec-dev"
  "libavfilter-dev:/usr/share/doc/libavfilter-dev"
  "libswscale-dev:/usr/share/doc/libswscale-dev"
  "libavutil-dev:/usr/share/doc/libavutil-dev"
  "ffmpeg:/usr/bin/ffprobe"
  # modeler-render's glTF files, through tinygltf and the JSON library it is built on.
  "libtinygltf-dev:/usr/include/tiny_gltf.h"
  "nlohmann-json3-dev:/usr/include/nlohmann/json.hpp"
  # The tests check glTF files with the Khronos validator, which runs on node, and OBJ
  # files with assimp.
  "nodejs:/usr/bin/node"
  "assimp-utils:/usr/bin/assimp"
  "libgtest-dev:/usr/include/gtest/gtest.h"
  "libgmock-dev:/usr/include/gmock/gmock.h"
  "libbenchmark-dev:/usr/include/benchmark/benchmark.h"
  "xvfb:/usr/bin/Xvfb"
  "xauth:/usr/bin/xauth"
  "xdotool:/usr/bin/xdotool"
  "x11-utils:/usr/bin/xwininfo"
  "imagemagick:/usr/bin/identify"
  "fontconfig:/usr/bin/fc-match"
  "python3:/usr/bin/python3"
  # The Python module (src/python), built with pybind11 for Debian's Python and tested
  # there with pytest, its pictures as NumPy arrays.
  "pybind11-dev:/usr/include/pybind11/pybind11.h"
  "python3-dev:/usr/bin/python3-config"
  "python3-numpy:/usr/lib/python3/dist-packages/numpy/__init__.py"
  "python3-pytest:/usr/lib/python3/dist-packages/pytest/__init__.py"
  "desktop-file-utils:/usr/bin/desktop-file-validate"
  # The manual pages are checked by rendering them, the completion by loading it as an
  # interactive bash does.
  "man-db:/usr/bin/man"
  "bash-completion:/usr/share/bash-completion/bash_completion"
  "valgrind:/usr/bin/valgrind"
  # The farm test runs a real Slurm cluster, its nodes network namespaces of its own.
  "slurm-wlm:/usr/sbin/slurmctld"
  "munge:/usr/sbin/munged"
  "iproute2:/usr/bin/ip"
  # scripts/test checks the layout of the code with this very version.
  "clang-format-14:/usr/bin/clang-format-14"
  # The fuzzers are built with clang's libFuzzer.
  "clang:/usr/bin/clang++"
  "libclang-rt-14-dev:/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a"
)

modeler_missing_packages() {
  local entry
  for entry in "${modeler_packages[@]}" "$@"; do
    [ -e "${entry#*:}" ] || printf '%s\n' "${entry%%:*}"
  done
}

# Installs what is missing. Extra "package:file" pairs may be passed for one command's own needs.
modeler_install_deps() {
  local missing
  missing=$(modeler_missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "Missing Debian packages:" $missing >&2
    echo "Install them with: sudo apt-get install" $missing >&2
    return 1
  fi
  echo "Installing:" $missing
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || return 1
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing >/dev/null || return 1
}

# The Khronos glTF Validator, a JavaScript library from the npm registry, at one version,
# in .cache/ of the tree (which git ignores), where the tests look for it. A second run finds
# it there and asks nothing of the registry.
modeler_gltf_validator_version=2.0.0-dev.3.10
modeler_install_gltf_validator() {
  local folder=$MODELER_ROOT/.cache/gltf-validator
  local package=$folder/node_modules/gltf-validator/package.json
  if [ -f "$package" ] &&
    grep -q "\"version\": \"$modeler_gltf_validator_version\"" "$package"; then
    return 0
  fi
  # Debian's nodejs comes without npm; other builds of node bring their own.
  if ! command -v npm >/dev/null; then
    modeler_install_deps "npm:/usr/bin/npm" || return 1
  fi
  echo "Installing the glTF validator $modeler_gltf_validator_version into $folder"
  mkdir -p "$folder" &&
    npm install --prefix "$folder" --no-save --no-audit --no-fund --loglevel=error \
      "gltf-validator@$modeler_gltf_validator_version" >/dev/null
}

# The outside programs the tests show modeler-render's files to, as its users do: three.js
# in Debian's Chromium, and Debian's Blender, whose glTF importer needs numpy. Only the
# tests need them.
modeler_reader_packages=(
  "chromium:/usr/bin/chromium"
  "blender:/usr/bin/blender"
  "python3-numpy:/usr/lib/python3/dist-packages/numpy/__init__.py"
)

# three.js, a JavaScript library from the npm registry, at one version, beside the validator
# in .cache/ (where the tests look for it); a second run asks nothing of the registry.
modeler_threejs_version=0.187.0
modeler_install_outside_readers() {
  modeler_install_deps "${modeler_reader_packages[@]}" || return 1
  local folder=$MODELER_ROOT/.cache/three
  local package=$folder/node_modules/three/package.json
  if [ -f "$package" ] && grep -q "\"version\": \"$modeler_threejs_version\"" "$package"; then
    return 0
  fi
  if ! command -v npm >/dev/null; then
    modeler_install_deps "npm:/usr/bin/npm" || return 1
  fi
  echo "Installing three.js $modeler_threejs_version into $folder"
  mkdir -p "$folder" &&
    npm install --prefix "$folder" --no-save --no-audit --no-fund --loglevel=error \
      "three@$modeler_threejs_version" >/dev/null
}

# Configures $1 (default build/) with any extra CMake arguments after it.
modeler_configure() {
  local dir=${1:-build}
  shift || true
  cmake -S "$MODELER_ROOT" -B "$MODELER_ROOT/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

# Configures and builds everything into $1 (default build/) with any extra CMake arguments.
modeler_build() {
  modeler_configure "$@" || return 1
  cmake --build "$MODELER_ROOT/${1:-build}" -j "$(nproc)" || return 1
}
