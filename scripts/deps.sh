#!/usr/bin/env bash
# Installs the Debian packages that the panel needs and that are missing.
#   scripts/deps.sh run    what building and running the panel needs
#   scripts/deps.sh test   that, plus what the tests need (GoogleTest, JACK, Xvfb, xdotool, a MIDI
#                          clock from the JACK transport, the validators of the desktop entry and the
#                          AppStream metainfo)
set -euo pipefail

build_packages=(cmake make g++ pkg-config qt6-base-dev librtmidi-dev libxcb-xkb-dev libx11-dev)
test_packages=(procps libgtest-dev libgmock-dev jackd2 libjack-jackd2-dev xvfb xdotool x11-utils x11-xkb-utils imagemagick
               desktop-file-utils appstream jack-midi-clock)

packages=("${build_packages[@]}")
case "${1:-run}" in
  run) ;;
  test) packages+=("${test_packages[@]}") ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then as_root=(); else as_root=(sudo); fi

# The package manager's progress would bury the output of what follows: it is kept aside and
# shown only when a step fails, which then ends the script with that step's status.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
quietly() {
  if "$@" >"$log" 2>&1; then return 0; else
    local status=$?
    echo "Failed ($status): $*" >&2
    cat "$log" >&2
    return "$status"
  fi
}

echo "Installing missing packages: ${missing[*]}"
quietly "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
quietly "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
