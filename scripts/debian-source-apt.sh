# Sourced by the scripts that fetch a Debian source package. After
#   private_apt_for_sources APT_DIR WHO
# the array apt_options makes apt-get work in APT_DIR with a private state
# (no root needed, the system's apt configuration untouched) on the deb-src
# twin of the machine's own main archive entry: the same address, suite and
# keyring, read from the system's apt configuration, so apt checks every file
# against the signed index of the archive this machine already uses.
private_apt_for_sources() {
  local apt_dir=$1 who=$2
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources"
  rm -f "$apt_dir/sources/"*
  local system_sources=/etc/apt/sources.list.d/debian.sources
  if [ -f "$system_sources" ]; then
    awk '
      BEGIN { RS = ""; FS = "\n" }
      {
        uri = ""; suite = ""; key = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/) { uri = $i; sub(/^URIs:[ \t]*/, "", uri); sub(/[ \t].*/, "", uri) }
          if ($i ~ /^Suites:/) { suite = $i; sub(/^Suites:[ \t]*/, "", suite); sub(/[ \t].*/, "", suite) }
          if ($i ~ /^Signed-By:/) { key = $i; sub(/^Signed-By:[ \t]*/, "", key) }
        }
        if (uri != "" && suite !~ /-/ && !done) {
          print "Types: deb-src"; print "URIs: " uri; print "Suites: " suite
          print "Components: main"; if (key != "") print "Signed-By: " key
          done = 1
        }
      }' "$system_sources" > "$apt_dir/sources/debian-src.sources"
  elif [ -f /etc/apt/sources.list ]; then
    awk '$1 == "deb" && $3 !~ /-/ { $1 = "deb-src"; print; exit }' /etc/apt/sources.list \
      > "$apt_dir/sources/debian-src.list"
  fi
  if [ ! -s "$apt_dir/sources/debian-src.sources" ] && [ ! -s "$apt_dir/sources/debian-src.list" ]; then
    echo "$who: no Debian archive found in the system's apt configuration" >&2
    return 1
  fi
  apt_options=(
    -o Dir::Etc::SourceList=/dev/null
    -o Dir::Etc::SourceParts="$apt_dir/sources"
    -o Dir::State::Lists="$apt_dir/lists"
    -o Dir::Cache="$apt_dir/cache"
    -o Debug::NoLocking=1
  )
  # As root apt downloads as the user _apt, who cannot write in a private
  # folder of root's, and says so ("Download is performed unsandboxed as
  # root") on every fetch. The files are checked against the signed index
  # either way; root downloads them itself, without the warning.
  if [ "$(id -u)" -eq 0 ]; then
    apt_options+=(-o APT::Sandbox::User=root)
  fi
}
