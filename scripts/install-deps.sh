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
    xvfb xauth
    parallel
    libsystemc-dev python3-simpy
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq -o DPkg::Lock::Timeout=300 --no-install-recommends "${missing[@]}"
