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
  "desktop-file-utils:/usr/bin/desktop-file-validate"
  # The manual pages are checked by rendering them, the completion by loading it as an
  # interactive bash does.
  "man-db:/usr/bin/man"
  "bash-completion:/usr/share/bash-completion/bash_completion"
  "valgrind:/usr/bin/valgrind"
  # The position file fuzzer is built with clang's libFuzzer.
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
