#!/usr/bin/env bash
# Installs what is missing, builds the panel and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBREL_BUILD_TESTS=OFF >/dev/null
cmake --build build --target tambrel -j "$(nproc)"
exec build/bin/tambrel "$@"
