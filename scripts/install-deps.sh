#!/usr/bin/env bash
# Installs every Debian package that building, running, testing and benchmarking need.
# Idempotent: does nothing when everything is already there. Needs root or sudo.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libboost-context-dev
    libcli11-dev nlohmann-json3-dev
    qt6-base-dev
    libgtest-dev libbenchmark-dev
    librandom123-dev
    xvfb xauth
    parallel locales
    libsystemc-dev python3-simpy
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=300 --no-install-recommends "${missing[@]}"
fi

# A locale whose decimal separator is a comma: the desktop program coupled to a server is
# tested in it too.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null ||
        echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
fi
