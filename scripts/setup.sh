#!/usr/bin/env bash
# Installs every Debian package Kestrin needs to build, test and run. Idempotent: it only
# calls apt-get when something is missing, and says nothing when all is present.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # window, input, audio device, gamepads
  libsdl2-dev
  # Vulkan, shaders, and the CPU device the tests draw on
  libvulkan-dev glslang-tools spirv-tools mesa-vulkan-drivers vulkan-validationlayers vulkan-tools
  # overlay, scripting, codecs, compression, fibers
  libimgui-dev liblua5.4-dev libavcodec-dev libavutil-dev zlib1g-dev libzstd-dev libpng-dev
  libboost-context-dev libxxhash-dev
  # independent DXT decoder the texture tests compare against
  libsquish-dev
  # tools that make and check test fixtures
  xvfb xauth xorriso imagemagick ffmpeg sox zip
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "[setup] installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
