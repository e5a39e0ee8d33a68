#!/usr/bin/env bash
# Builds the Debian package in the build folder given (default build/, as
# scripts/test.sh configures it) and checks what it holds: the two programs
# and the desktop's and the system's files, nothing else, each valid by the
# tools that read it. Fails loudly, naming the problem.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
app_id=org.chirpomat.Chirpomat

fail() {
    echo "check-package: $*" >&2
    exit 1
}

deb=$(bash scripts/package.sh "$dir" | tail -n 1)
[ -f "$deb" ] || fail "no package was made in $dir"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg-deb -x "$deb" "$root"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = chirpomat ] || fail "package name is '$(field Package)'"
[ "$(field Section)" = sound ] || fail "section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
[ -n "$(field Description)" ] || fail "no description"
depends=$(field Depends)
for library in libsndfile1 libtomlplusplus3 libqt6widgets6 libqt6multimedia6 librtmidi; do
    [[ $depends == *"$library"* ]] || fail "Depends does not name $library: $depends"
done
version=$(field Version)
[ "$("$root/usr/bin/chirpomat" --version)" = "chirpomat $version" ] ||
    fail "the package's version $version is not the program's"

# Exactly these files: no test or benchmark executable, no static library.
expected=(
    usr/bin/chirpomat
    usr/bin/chirpomat-window
    "usr/share/applications/$app_id.desktop"
    usr/share/bash-completion/completions/chirpomat
    usr/share/doc/chirpomat/copyright
    usr/share/icons/hicolor/scalable/apps/chirpomat.svg
    usr/share/locale/en/LC_MESSAGES/chirpomat.mo
    usr/share/locale/ru/LC_MESSAGES/chirpomat.mo
    usr/share/man/man1/chirpomat.1.gz
    "usr/share/metainfo/$app_id.metainfo.xml"
)
sizes=(16 32 48 64 128 256)
for size in "${sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/chirpomat.png")
done
held=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$held" != "$wanted" ]; then
    diff <(echo "$wanted") <(echo "$held") >&2 || true
    fail "the package does not hold exactly the expected files (< missing, > extra)"
fi

# Each bitmap icon is a PNG of its size.
for size in "${sizes[@]}"; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/chirpomat.png
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
        fail "$png is not a PNG"
    read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$png")
    [[ $width == "$size" && $height == "$size" ]] ||
        fail "$png is ${width}x$height, not ${size}x$size"
done

desktop=$root/usr/share/applications/$app_id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejected $app_id.desktop"
grep -qx 'Exec=chirpomat %f' "$desktop" || fail "the desktop entry does not start chirpomat"
grep -qx 'Icon=chirpomat' "$desktop" || fail "the desktop entry does not name the icon"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "appstreamcli rejected the metadata"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "the metadata does not list release $version"
grep -q "<project_license>MIT</project_license>" "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "the metadata does not name the MIT licence"

# The copyright file is machine-readable (DEP-5) and grants what LICENSE
# grants: the paragraph of the Expat text, unindented, is LICENSE below its
# copyright line.
copyright=$root/usr/share/doc/chirpomat/copyright
[ "$(head -n 1 "$copyright")" = \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "the copyright file is not in the machine-readable format"
granted=$(awk -v RS= '/^License: Expat\n/' "$copyright" | sed -e '1d' -e 's/^ //' -e 's/^\.$//')
[ "$granted" = "$(sed 1,4d LICENSE)" ] || fail "the copyright file's Expat text is not LICENSE's"

# The manual page renders without a warning and names every command and
# every option the program's help lists.
# Read whole first: grep -q would stop reading early, and pipefail would
# count msgunfmt's broken pipe as a failure.
catalogue=$(msgunfmt "$root/usr/share/locale/en/LC_MESSAGES/chirpomat.mo")
grep -q '"Everything fitted:"' <<<"$catalogue" ||
    fail "the English catalogue has not the English of the report"
catalogue=$(msgunfmt "$root/usr/share/locale/ru/LC_MESSAGES/chirpomat.mo")
grep -q '"Файл не найден: {}"' <<<"$catalogue" ||
    fail "the Russian catalogue has not the Russian of the errors"

page=$root/usr/share/man/man1/chirpomat.1.gz
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
# In plain ASCII, unhyphenated and wide, so every name stays whole on one line.
text=$(LC_ALL=C MANWIDTH=1000 man --nh --nj -l "$page" 2>/dev/null)
for command in open convert merge render settings watch fit; do
    grep -qw -- "chirpomat $command" <<<"$text" || fail "the manual page does not show '$command'"
done
completion=$root/usr/share/bash-completion/completions/chirpomat
for command in "" open convert merge render settings watch fit; do
    # The options are the first words of the help's indented lines: -o,--output.
    # shellcheck disable=SC2086
    options=$("$root/usr/bin/chirpomat" $command --help | awk '/^  -/ { print $1 }' | tr ',' '\n')
    [ -n "$options" ] || fail "no options found in the help of ${command:-chirpomat}"
    for option in $options; do
        grep -qwF -- "$option" <<<"$text" ||
            fail "the manual page does not explain ${command:-chirpomat} $option"
        grep -qwF -- "$option" "$completion" ||
            fail "the completion does not offer ${command:-chirpomat} $option"
    done
done

# The completion offers the commands, the options and the files each takes.
bash -n "$completion" || fail "the completion is not valid bash"
complete_line() {
    # shellcheck disable=SC1090,SC1091
    (cd "$scratch/files" && source /usr/share/bash-completion/bash_completion &&
        source "$completion" && COMP_WORDS=("$@") && COMP_CWORD=$(($# - 1)) &&
        COMP_LINE="$*" && COMP_POINT=${#COMP_LINE} && _chirpomat &&
        printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
}
mkdir "$scratch/files"
touch "$scratch/files/"{song.mid,other.midi,music.asm,lost.json,notes.txt,picture.png,sound.flac,song.chirpomat}
expect_completion() {
    local want=$1
    shift
    local got
    got=$(complete_line "$@")
    [ "$got" = "$want" ] || fail "completing '$*' gave '$got', not '$want'"
}
expect_completion "convert " chirpomat con
expect_completion "other.midi song.mid " chirpomat convert ""
expect_completion "music.asm " chirpomat render ""
expect_completion "lost.json " chirpomat convert song.mid --report ""
expect_completion "picture.png " chirpomat convert song.mid --picture ""
expect_completion "sound.flac " chirpomat render music.asm -o ""
expect_completion "watch " chirpomat wat
expect_completion "sound.flac " chirpomat watch song.mid --render ""
expect_completion "--drums --drums-only " chirpomat convert song.mid --drums
expect_completion "song.chirpomat " chirpomat convert song.mid --settings ""
expect_completion "other.midi song.mid " chirpomat settings ""

echo "check-package: $deb holds what it should"
