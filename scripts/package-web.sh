#!/usr/bin/env bash
# Makes the web page's release from what scripts/build-web.sh built:
# build-web/site/, which holds only what a server serves, and
# build-web/chirpomat-site.zip of it. Any static web server can serve the
# folder as it is; one that can send a file's .br or .gz copy in its place
# (nginx's gzip_static, Apache's MultiViews and the like) finds them beside
# it. scripts/build-web.sh runs this at its end.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-web
site=$out/site
core=$out/cmake
for built in "$core/chirpomat-core.mjs" "$core/chirpomat-core.wasm"; do
    if [[ ! -f $built ]]; then
        echo "package-web: $built is missing; run scripts/build-web.sh" >&2
        exit 1
    fi
done

rm -rf "$site" "$out/chirpomat-site.zip"
mkdir -p "$site/locale"
cp "$core/chirpomat-core.mjs" "$core/chirpomat-core.wasm" "$site/"
# Every script, style and page in web/, so that a module added there ships.
cp web/*.html web/*.css web/*.js web/manifest.webmanifest "$site/"
# The page looks its texts up in the same catalogues as the programs.
for language in en ru; do
    msgfmt --check-format -o "$site/locale/$language.mo" "po/$language.po"
done
# The project's icon: as it is for the browsers' tabs, drawn in the sizes an
# installed page's launcher asks for.
cp data/icons/chirpomat.svg "$site/favicon.svg"
for size in 192 512; do
    rsvg-convert --width "$size" --height "$size" -o "$site/icon-$size.png" data/icons/chirpomat.svg
done

# The captions written into the page, the service worker's list of files,
# and the compressed copies.
node scripts/finish-web-site.mjs "$site"

# The archive unpacks to a folder of its own.
(cd "$out" && rm -rf chirpomat && cp -a site chirpomat && zip -qr -X chirpomat-site.zip chirpomat && rm -rf chirpomat)
echo "packaged $site/ and $out/chirpomat-site.zip"
