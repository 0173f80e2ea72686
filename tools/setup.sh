#!/usr/bin/env bash
# Installs whatever of the bench's Debian packages is missing. Every package the build, the
# program or the tests need is named here and nowhere else.
set -euo pipefail

packages=(
    # build
    build-essential cmake pkg-config ccache git
    # JUCE 7 from Debian and the system libraries it is built against
    juce-modules-source libasound2-dev libjack-jackd2-dev libflac-dev libvorbis-dev libogg-dev
    libpng-dev libjpeg-dev zlib1g-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libgl-dev
    # the readers of outside files: XML (saved states, settings, the plug-in cache), audio files
    # and the JSON module descriptions of plug-in bundles
    libexpat1-dev libsndfile1-dev nlohmann-json3-dev
    # converts program material at another rate to the device's
    libsoxr-dev
    # the typeface embedded into the program, and the one the report's charts are drawn in
    fonts-inter fonts-dejavu-core
    # opens a finished report with the desktop's default application
    xdg-utils
    # tests, and the fuzz targets that tools/fuzz.sh builds with clang's libFuzzer
    libgtest-dev libbenchmark-dev clang libclang-rt-dev
    # the yardsticks the speed benchmarks compare with (only the benchmark program links them)
    libfftw3-dev libebur128-dev
    # makes the MP3 file that the audio-file tests read (JUCE writes no MP3)
    lame
    # check the report page's mark-up and load it in a browser
    tidy chromium
    # the pictures of the interface that tools/screenshots.sh makes: a window captured, made small
    imagemagick pngquant
    # a private audio server and display for headless runs
    jackd2 xvfb xauth openbox x11-utils
    # real X input for the window tests
    xdotool libxtst-dev
    # the thread stacks a whole-program test shows when the program does not end
    gdb
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
