#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Praxel needs.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config gettext python3
  # GUI toolkit
  libgtkmm-2.4-dev libgtk2.0-dev libcairomm-1.0-dev libpangomm-1.4-dev libcairo2-dev libpixman-1-dev fonts-dejavu-core
  # plug-in standards and hosting
  lv2-dev ladspa-sdk vamp-plugin-sdk liblilv-dev libsuil-dev libsuil-0-0
  # plug-in GUI windowing and OpenGL
  libpugl-dev libgl-dev libglu1-mesa-dev libx11-dev libxss-dev libxext-dev libxrandr-dev mesa-utils
  # JUCE (modelled channel strip) and what it links
  juce-modules-source libfreetype-dev libjpeg-dev libpng-dev zlib1g-dev libasound2-dev
  # engine media and DSP
  libsndfile1-dev libsamplerate0-dev librubberband-dev libebur128-dev libfftw3-dev
  libarchive-dev libxml2-dev libjack-jackd2-dev jackd2 libzita-resampler-dev
  # what a file offered for import holds, named (GIO's content types)
  shared-mime-info
  # the other sound server users run the JACK backend on: PipeWire, its JACK
  # library (`pw-jack`) and its session manager (the backend's tests run on it
  # as on jackd2, in a session bus of their own: dbus-daemon below)
  pipewire pipewire-jack wireplumber
  # scripting, OSC, HTTP, utilities
  liblua5.3-dev liblo-dev libcurl4-openssl-dev libboost-dev libglibmm-2.4-dev libfontconfig-dev
  # AAF interchange files (compound-file storage)
  libgsf-1-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth dbus-daemon libxtst-dev
  # the window manager the desktop variants of the GUI journeys run under
  # ("<journey>.Openbox"; skipped where it is missing)
  openbox
  # outside tools that check our deliverables
  lilv-utils vamp-examples jalv liblo-tools sox sordi mediainfo libgsf-bin libolecf-utils
  # exported files read back: loudness, FLAC tags, libsndfile's view of a file
  bs1770gain flac sndfile-programs
  # a Linux audio user's plug-ins and encoder, which the tests host as users do
  # (the tests that mean only our own plug-ins, or no encoder, say so themselves)
  calf-plugins lsp-plugins-lv2 lsp-plugins-ladspa zam-plugins ffmpeg
  # other work on the machine, for runs of the tests under load
  stress-ng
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
# jackd2 asks about real-time priority; answer it without a prompt.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections 2>/dev/null || true
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
