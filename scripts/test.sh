#!/usr/bin/env bash
# Installs what is missing, builds Quavermill with its tests and runs them headless.
# SANITIZE=1 builds everything under AddressSanitizer and UndefinedBehaviorSanitizer in its own
# folder (build-sanitize) and runs the suite there; the lint and the fuzz targets, which the option
# does not change, are left to the ordinary run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
sanitize=OFF
[ -n "${SANITIZE:-}" ] && [ "${SANITIZE}" != 0 ] && sanitize=ON
if [ "$sanitize" = ON ]; then
  BUILD_DIR=${BUILD_DIR:-build-sanitize}
else
  BUILD_DIR=${BUILD_DIR:-build}
fi
# CI (which sets CI) fails on any compiler warning; a local run only shows them.
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUAVERMILL_WARNINGS_AS_ERRORS="$werror" \
  -DQUAVERMILL_SANITIZE="$sanitize"
cmake --build "$BUILD_DIR" --parallel
if [ "$sanitize" = OFF ]; then
  # The views' QML must lint clean; qmllint may exit 0 after printing warnings, so its output counts.
  lint_log=$(mktemp)
  if ! cmake --build "$BUILD_DIR" --target all_qmllint 2>&1 | tee "$lint_log" || grep -q '^Warning' "$lint_log"; then
    echo "qmllint reported warnings" >&2
    rm -f "$lint_log"
    exit 1
  fi
  rm -f "$lint_log"
  # The tag readers' fuzz targets run for a bounded time first, so ctest's summary closes the run.
  if [ -x scripts/fuzz.sh ]; then
    bash scripts/fuzz.sh
  fi
fi
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)"
# Once more as a user elsewhere, so that no test leans on the build machine's settings: a locale
# that hosts seldom generate (programs fall back to ASCII under it) and a zone whose clocks move
# by half an hour.
LANG=en_GB.UTF-8 LC_ALL=en_GB.UTF-8 TZ=Australia/Lord_Howe \
  ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)"
