#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and
# packaging need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
    qt6-base-dev qt6-multimedia-dev librtmidi-dev libasound2-dev libsndfile1-dev
    libxcb1-dev  # to ask whether the X server answers before Qt aborts on it
    fonts-dejavu-core fonts-dejavu-extra
    pasmo binutils-z80
    clang libclang-rt-14-dev clang-format clang-tidy
    shellcheck  # the scripts' linter
    libcairo2-dev libxml2-utils  # the picture, and xmllint to check its SVG
    nlohmann-json3-dev  # the JSON report
    libtomlplusplus-dev  # a song's settings file
    gettext locales  # the catalogues, and English and Russian locales to test them in
    # Drawing the icons, making the Debian package and checking what it holds.
    librsvg2-bin dpkg-dev file desktop-file-utils appstream man-db groff-base bash-completion
)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
# The tests read the English and the Russian catalogue under en_US.UTF-8 and
# ru_RU.UTF-8, which a fresh machine has not generated.
generated=$(locale -a 2>/dev/null)
missing=0
for locale in en_US ru_RU; do
    if ! grep -qi "^$locale\.utf-\?8\$" <<<"$generated"; then
        "${sudo[@]}" sed -i "s/^# *\($locale.UTF-8 UTF-8\)/\1/" /etc/locale.gen
        missing=1
    fi
done
if [ "$missing" -eq 1 ]; then "${sudo[@]}" locale-gen >/dev/null; fi
