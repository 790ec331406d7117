#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the programs need.
# Idempotent and quiet: does nothing when everything is already present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache lld clang-14 libclang-rt-14-dev clang-format-14 pkg-config
  # tests and benchmarks
  libgtest-dev libbenchmark-dev
  # libraries the engine and the programs call
  zlib1g-dev libpng-dev libjpeg-dev libtiff-dev libopenjp2-7-dev
  libfreetype-dev libfontconfig-dev libarchive-dev libcups2-dev libsane-dev
  libcurl4-openssl-dev libfribidi-dev libgif-dev
  # Qt 6 for the canvas, the widgets and the programs
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins
  libqt6opengl6-dev libgl-dev libqscintilla2-qt6-dev libxcb1-dev
  # a private X server for the system-wide hot key test
  xvfb
  # fonts the rendering and font tests pin
  fonts-dejavu-core fonts-liberation2
  # a face with CJK ideographs, for the fallback of full-width characters (its test skips without)
  fonts-wqy-zenhei
  # locales the number-text tests run under
  locales-all
  # GNU plotutils writes the CGM pictures the CGM reader's tests compare and a plot file
  # the plot reader's tests draw
  plotutils
  # an independent reader of compound files, which the OLE storage tests read back with
  python3-olefile
  # an independent reader of DXF files, whose audit the DXF writer's tests pass
  python3-ezdxf
  # an independent SVG renderer, whose pictures the SVG reader's drawings are compared with
  librsvg2-bin
  # poppler reads back the PDF pages the report printer's tests print
  poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
