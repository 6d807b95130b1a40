#!/usr/bin/env bash
# Downloads the files of one Debian source package (its .dsc and tarballs,
# not unpacked) into a cache folder, once, and takes files out of its
# upstream tarball:
#   scripts/fetch-debian-source.sh PACKAGE CACHE_DIR [OUT_DIR PATH...]
# puts CACHE_DIR/PACKAGE_*.orig.tar.* there, and each PATH (relative to the
# tarball's top folder; all in one folder there) into OUT_DIR, flat.
# apt does the download with a private state folder (no root needed, the
# system's apt configuration untouched) and checks every file against the
# signed index of the archive this machine already uses, whose address it
# reads from the system's own apt configuration.
set -euo pipefail

usage="usage: fetch-debian-source.sh PACKAGE CACHE_DIR [OUT_DIR PATH...]"
package=${1:?$usage}
cache_arg=${2:?$usage}
out_dir=${3:-}
shift 2
[ $# -gt 0 ] && shift
mkdir -p "$cache_arg"
cache=$(cd "$cache_arg" && pwd)
stamp=$cache/.fetched-$package

# Takes the asked files out of the upstream tarball.
extract() {
  [ -n "$out_dir" ] || return 0
  local tarball
  tarball=$(ls "$cache/${package}_"*.orig.tar.* 2>/dev/null | head -n 1)
  if [ -z "$tarball" ]; then
    echo "fetch-debian-source: no upstream tarball of $package in $cache" >&2
    exit 1
  fi
  mkdir -p "$out_dir"
  local top
  top=$(tar -tf "$tarball" | awk -F/ 'NR == 1 { print $1 }')
  local members=()
  for path in "$@"; do members+=("$top/$path"); done
  tar -xf "$tarball" -C "$out_dir" --strip-components=$(( $(echo "$1" | tr -cd / | wc -c) + 1 )) "${members[@]}"
}

if [ -f "$stamp" ]; then
  extract "$@"
  exit 0
fi

apt_dir=$cache/apt
. "$(dirname "$0")/debian-source-apt.sh"
private_apt_for_sources "$apt_dir" fetch-debian-source

echo "fetch-debian-source: fetching Debian's $package source package"
apt-get -q "${apt_options[@]}" update >/dev/null
(cd "$cache" && apt-get -q "${apt_options[@]}" source --download-only "$package" >/dev/null 2>"$apt_dir/source.log") || {
  echo "fetch-debian-source: apt could not fetch the $package source package:" >&2
  cat "$apt_dir/source.log" >&2
  exit 1
}
touch "$stamp"
extract "$@"
