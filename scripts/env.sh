# Sourced by scripts/run, scripts/test and scripts/tsan: the build folder, the compiler cache settings
# and the X server of the test runs.
# The cache hits across clones and build folders only with a base folder and no folder hash.
LORVEX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
LORVEX_BUILD="${LORVEX_BUILD:-$LORVEX_ROOT/build}"
export CCACHE_BASEDIR="$LORVEX_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"

lorvex_configure() {
  "$LORVEX_ROOT/scripts/setup"
  cmake -S "$LORVEX_ROOT" -B "$LORVEX_BUILD" -G Ninja ${LORVEX_CMAKE_ARGS:-} >/dev/null
}

lorvex_build() {
  lorvex_configure
  cmake --build "$LORVEX_BUILD" --parallel "${LORVEX_JOBS:-$(nproc)}"
}

# Builds the folder given (further arguments go to cmake --build), keeping what the build printed in
# its build.log for lorvex_check_warnings. The compiler cache hands back each object with the
# warnings its compile printed, so the log of a folder built afresh (as CI builds) holds every
# warning of the tree, cached or not; that of a folder built before, those of what it compiled again.
lorvex_build_logged() {
  local folder="$1"
  shift
  cmake --build "$folder" --parallel "${LORVEX_JOBS:-$(nproc)}" "$@" 2>&1 | tee "$folder/build.log"
}

# Fails, printing them, when the build log given holds a warning of a compiler, the linker or Ninja
# (colours taken out first).
lorvex_check_warnings() {
  local warnings
  warnings="$(sed 's/\x1b\[[0-9;]*m//g' "$1" | grep -E '(^|: )warning: ' || true)"
  [[ -z "$warnings" ]] && return 0
  printf '%s\n' "$warnings" >&2
  echo "build: $(printf '%s\n' "$warnings" | wc -l) warnings (all of the build's output: $1); a build of this tree prints none" >&2
  return 1
}

# The environment of a test run: a private runtime folder and one Xvfb, both gone when the calling
# script exits. Test programs that show windows get a server of their own from scripts/own-display;
# this one serves the rest (and listing the tests).
lorvex_test_display() {
  lorvex_runtime_dir="$(mktemp -d)"
  chmod 0700 "$lorvex_runtime_dir"
  export XDG_RUNTIME_DIR="$lorvex_runtime_dir"
  export LP_NUM_THREADS=4
  export QTWEBENGINE_DISABLE_SANDBOX=1
  # The browser engine's GPU process does not get on with the software rasteriser.
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
  lorvex_xvfb_pid=""
  trap lorvex_end_test_display EXIT

  if command -v Xvfb >/dev/null; then
    local display_file="$lorvex_runtime_dir/display"
    # -noreset: the server otherwise resets whenever its last client leaves, and a test that connects
    # during that reset is refused.
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$display_file" \
      2>"$lorvex_runtime_dir/xvfb.log" &
    lorvex_xvfb_pid=$!
    for _ in $(seq 100); do
      [[ -s "$display_file" ]] && break
      sleep 0.1
    done
    if [[ -s "$display_file" ]]; then
      export DISPLAY=":$(head -n1 "$display_file")"
    else
      echo "test: Xvfb did not start; GL suites will fail" >&2
    fi
  fi
}

lorvex_end_test_display() {
  [[ -n "$lorvex_xvfb_pid" ]] && kill "$lorvex_xvfb_pid" 2>/dev/null || true
  rm -rf "$lorvex_runtime_dir"
}
