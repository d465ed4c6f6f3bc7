#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Runs apt-get update at most once per call and retries failed downloads.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libsdl2-dev libasound2-dev zlib1g-dev libpng-dev libjpeg-dev libopenjp2-7-dev
  libvorbis-dev libmpg123-dev libxmp-dev
  libfreetype-dev libfontconfig-dev libcairo2-dev nlohmann-json3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  fonts-dejavu-core
  # Art and lettering of the demo game (content/).
  tuxpaint-stamps-default fonts-ebgaramond
  # Music and sounds of the demo game: a General MIDI synthesiser and sound font.
  libfluidsynth-dev fluid-soundfont-gm
  # Manual pages of the installed game and tools, the Debian package and the
  # checks of its desktop entry and metadata.
  help2man dpkg-dev desktop-file-utils appstream
)
if [ "${TOVO_FUZZ_DEPS:-0}" = 1 ]; then
  packages+=(clang libclang-rt-14-dev)
  # Programs that make the fuzz seed corpus (scripts/make-fuzz-corpus.sh).
  packages+=(imagemagick libopenjp2-tools sox libsox-fmt-base vorbis-tools lame python3)
fi

if [ "${TOVO_MEASURE_DEPS:-0}" = 1 ]; then
  # A window server, window manager and pointer for scripts/measure-*.sh.
  packages+=(xvfb openbox x11-utils xdotool util-linux)
  # Decoding and analysis for scripts/measure-audio.py.
  packages+=(sox libsox-fmt-base python3-numpy python3-scipy)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
updated=0
for attempt in 1 2 3; do
  if [ $updated -eq 0 ]; then
    "${sudo[@]}" apt-get update -qq && updated=1 || true
  fi
  if "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    exit 0
  fi
  echo "apt-get install failed (attempt $attempt); retrying" >&2
  updated=0
  sleep $((attempt * 5))
done
echo "Could not install: ${missing[*]}" >&2
exit 1
