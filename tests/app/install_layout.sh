#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that a Linux desktop finds the program,
# its desktop entry and its icon there, and that the entry is valid.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
[ -x "$prefix/bin/quavermill" ] || fail "program not installed as bin/quavermill"
entry="$prefix/share/applications/quavermill.desktop"
[ -f "$entry" ] || fail "desktop entry not installed"
icon="$prefix/share/icons/hicolor/scalable/apps/quavermill.svg"
[ -f "$icon" ] || fail "icon not installed"
grep -qx 'Exec=quavermill' "$entry" || fail "entry does not start the program"
grep -qx 'Icon=quavermill' "$entry" || fail "entry does not name the icon"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
echo "install layout: ok"
