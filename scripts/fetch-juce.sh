#!/usr/bin/env bash
# Unpacks JUCE 8 (module sources and its CMake API) from Debian's JUCE source packages into
# .deps/juce. Bookworm ships JUCE 7, so the packages come from the next release of the same
# archive that apt already uses; apt verifies them as usual. Nothing is installed system-wide.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
dest="$top/.deps/juce"

if [ -f "$dest/modules/juce_core/juce_core.h" ] && ls "$dest"/cmake/JUCE-*/JUCEUtils.cmake >/dev/null 2>&1; then
    exit 0
fi

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
uri=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' \
      | awk -v c="$codename" '$2 == c { print $1; exit }')
if [ -z "$uri" ]; then
    echo "fetch-juce: no Debian archive for '$codename' in apt's sources" >&2
    exit 1
fi

keyring=/usr/share/keyrings/debian-archive-keyring.gpg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/archives/partial"
echo "deb [signed-by=$keyring] $uri trixie main" > "$work/sources.list"

apt_opts=(-o "Dir::Etc::sourcelist=$work/sources.list" -o "Dir::Etc::sourceparts=-"
          -o "Dir::State::Lists=$work/lists" -o "Dir::Cache::archives=$work/archives"
          -o "APT::Get::List-Cleanup=0" -o "Debug::NoLocking=1"
          -o "APT::Sandbox::User=$(id -un)")
apt-get "${apt_opts[@]}" -qq update
(cd "$work" && apt-get "${apt_opts[@]}" -qq download juce-modules-source juce-modules-source-data)

rm -rf "$work/root"
mkdir -p "$work/root"
for deb in "$work"/*.deb; do
    dpkg-deb -x "$deb" "$work/root"
done

cmake_dir=$(dirname "$(find "$work/root" -name JUCEUtils.cmake | head -n 1)")
modules_dir="$work/root/usr/share/juce/modules"
if [ ! -f "$modules_dir/juce_core/juce_core.h" ] || [ ! -f "$cmake_dir/JUCEUtils.cmake" ]; then
    echo "fetch-juce: the packages did not hold the expected JUCE layout" >&2
    exit 1
fi

rm -rf "$dest"
mkdir -p "$dest/cmake"
cp -a "$modules_dir" "$dest/modules"
cp -a "$cmake_dir" "$dest/cmake/$(basename "$cmake_dir")"
echo "fetch-juce: JUCE $(basename "$cmake_dir" | sed 's/^JUCE-//') unpacked into $dest"
