# Sourced by scripts/run and scripts/test: the build folder and the compiler cache settings.
# The cache hits across clones and build folders only with a base folder and no folder hash.
LORVEX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
LORVEX_BUILD="${LORVEX_BUILD:-$LORVEX_ROOT/build}"
export CCACHE_BASEDIR="$LORVEX_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"

lorvex_build() {
  "$LORVEX_ROOT/scripts/setup"
  cmake -S "$LORVEX_ROOT" -B "$LORVEX_BUILD" -G Ninja ${LORVEX_CMAKE_ARGS:-} >/dev/null
  cmake --build "$LORVEX_BUILD" --parallel "${LORVEX_JOBS:-$(nproc)}"
}
