# Fetching Debian 12's source packages into a cache of the caller's, for the scripts that build a
# library from Debian's own source (scripts/web, scripts/bullet). The caller sets APT_DIR (a
# private apt configuration: the system's own lists are not touched) and SRC_DIR (where each
# package is unpacked), and runs with `set -euo pipefail`.

# The private apt configuration: Debian 12 main's source index, checked against Debian's
# archive key like the system's own lists.
APT_OPTS=(-o "Dir::Etc::SourceList=$APT_DIR/sources.list" -o "Dir::Etc::SourceParts=$APT_DIR/sources.list.d"
  -o "Dir::State=$APT_DIR/state" -o "Dir::Cache=$APT_DIR/cache" -o "APT::Sandbox::User=root")
apt_setup() {
  mkdir -p "$APT_DIR/sources.list.d" "$APT_DIR/state/lists/partial" "$APT_DIR/cache/archives/partial"
  local list="deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main"
  if [ ! -f "$APT_DIR/sources.list" ] || [ "$(cat "$APT_DIR/sources.list")" != "$list" ]; then
    echo "$list" >"$APT_DIR/sources.list"
    rm -f "$APT_DIR/state/updated"
  fi
  if [ ! -f "$APT_DIR/state/updated" ]; then
    apt-get "${APT_OPTS[@]}" update -qq
    # apt says nothing is wrong when the mirror cannot be reached: only an index it did fetch
    # counts, so a run without the network tries again next time.
    if compgen -G "$APT_DIR/state/lists/*Sources*" >/dev/null; then touch "$APT_DIR/state/updated"; fi
  fi
}

# When the mirror lacks a package's Debian diff (libglu's .diff.gz is missing from some), the
# upstream tarball apt did fetch is unpacked instead, once its SHA-256 matches the .dsc (which
# apt checked against the signed index). Debian's own patches are then not applied.
unpack_orig() {
  local pkg="$1" dir="$SRC_DIR/$1"
  local dsc; dsc=$(find "$dir" -maxdepth 1 -name '*.dsc' | head -1)
  local orig; orig=$(find "$dir" -maxdepth 1 -name '*.orig.tar.*' | head -1)
  if [ -z "$dsc" ] || [ -z "$orig" ]; then
    echo "cannot fetch the source package $pkg" >&2
    return 1
  fi
  local want; want=$(awk -v f="$(basename "$orig")" '/^Checksums-Sha256:/{on=1;next} /^[^ ]/{on=0} on && $3==f {print $1}' "$dsc")
  local have; have=$(sha256sum "$orig" | cut -d' ' -f1)
  if [ -z "$want" ] || [ "$want" != "$have" ]; then
    echo "$pkg: $(basename "$orig") does not match its .dsc" >&2
    return 1
  fi
  echo "$pkg: the Debian diff is not on the mirror; using the checked upstream tarball without Debian's patches" >&2
  tar -xf "$orig" -C "$dir"
}

# Unpacks source package $1 under $SRC_DIR (once) and prints its folder.
fetch_source() {
  local pkg="$1"
  mkdir -p "$SRC_DIR/$pkg"
  if [ ! -f "$SRC_DIR/$pkg/unpacked" ]; then
    apt_setup
    if ! (cd "$SRC_DIR/$pkg" && apt-get "${APT_OPTS[@]}" source -qq "$pkg" >&2); then
      unpack_orig "$pkg"
    fi
    touch "$SRC_DIR/$pkg/unpacked"
  fi
  find "$SRC_DIR/$pkg" -mindepth 1 -maxdepth 1 -type d | head -1
}
