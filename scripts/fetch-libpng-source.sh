#!/usr/bin/env bash
# Fetches Debian's libpng source into build/deps/libpng, with Debian's patches
# applied. The plug-in carries libpng inside itself, and Debian's libpng16.a
# cannot go into a shared object (it reaches stderr directly), so the build
# compiles this source position-independent. Uses a private apt
# configuration: the machine's own source lists stay untouched. Safe to run
# again: an existing copy is kept.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
dest="$root/build/deps/libpng"
[ -f "$dest/png.h" ] && exit 0

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
# The source lines come from the machine's own Debian package lists (the
# main archive; the security archive serves no sources here), in either of
# apt's two list formats.
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  awk 'BEGIN { RS = ""; ORS = "\n\n" } !/-security/' /etc/apt/sources.list.d/debian.sources |
    sed 's/^Types: deb$/Types: deb-src/' > "$work/parts/debian-src.sources"
fi
if [ -f /etc/apt/sources.list ]; then
  grep -E '^deb ' /etc/apt/sources.list | grep -v -- '-security' | sed 's/^deb /deb-src /' > "$work/parts/debian-src.list"
fi
apt_private=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/parts"
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o APT::Sandbox::User=root)

echo "setup: fetching Debian's libpng source"
apt-get "${apt_private[@]}" -qq update
(cd "$work/src" && apt-get "${apt_private[@]}" -qq source libpng1.6 >/dev/null)
unpacked=("$work"/src/libpng1.6-*/)
[ -f "${unpacked[0]}/png.h" ] || { echo "setup: libpng source not unpacked" >&2; exit 1; }
mkdir -p "$(dirname "$dest")"
rm -rf "$dest"
mv "${unpacked[0]}" "$dest"
