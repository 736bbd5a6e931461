#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Quavermill needs.
# Does nothing when all of them are present already.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-svg-dev
  libqt6svg6 qt6-5compat-dev libgl-dev
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtqml-models
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtquick-dialogs
  qml6-module-qtquick-shapes qml6-module-qt-labs-platform qml6-module-qt5compat-graphicaleffects
  qml6-module-qt-labs-folderlistmodel
  qt6-qpa-plugins qt6-wayland
  # tags, database, audio
  libtag1-dev libsqlite3-dev libsqlitecpp-dev libsimdjson-dev libjpeg-dev libpng-dev zlib1g-dev libwebp-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav
  gstreamer1.0-alsa gstreamer1.0-pulseaudio
  # session bus for media keys (and the tests' private bus)
  dbus dbus-bin
  # fonts and icons
  fonts-noto-cjk fonts-dejavu-core adwaita-icon-theme
  # the encoding of lyric files that are neither marked nor UTF-8 (GBK, Big5, Windows code pages)
  libuchardet-dev
  # tests: fixture encoders, benchmarks, fuzzing, the desktop-entry check
  sox libsox-fmt-all flac vorbis-tools ffmpeg lame libjpeg-turbo-progs libbenchmark-dev clang-14 libclang-rt-14-dev
  desktop-file-utils
  # tests: files tagged as users' taggers tag them, GIF and WebP covers (still and animated), and MP3s
  # as other tools leave them (track gain, a layer II encoder, an APE tag with a cover)
  id3v2 mp3gain eyed3 python3-mutagen opus-tools kid3-cli atomicparsley webp gifsicle twolame
  # tests: holding a launch in a system call, to open the moment between its lock and its socket
  strace
  # tests: a music folder on a drive mounted again (ext4 on another loop device, exFAT through FUSE)
  e2fsprogs mount exfatprogs exfat-fuse
  # tests: a PulseAudio server of the tests' own (a null sink and its monitor), where playback timing shows
  pulseaudio
  # tests: a display with OpenGL, where Qt Quick's render loop choice shows
  xvfb xauth libgl1-mesa-dri
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
