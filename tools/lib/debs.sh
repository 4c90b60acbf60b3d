# Fetching Debian packages without installing them: a private apt with its own
# lists, cache and an empty status file, reading the machine's own sources and
# keys. It needs no root and leaves the machine's dpkg and apt state untouched.
# Sourced by tools/setup and tools/sysroot.
#
#   debs_apt ARCH STATE_DIR APT-GET-ARGS...   apt-get for ARCH (dpkg's names:
#                                             amd64, arm64, armhf) in STATE_DIR
#   debs_unpack DEST DEB...                   dpkg -x each package into DEST
#   debs_merge_usr ROOT                       /lib, /bin and /sbin of ROOT moved
#                                             under /usr and linked, as on an
#                                             installed Debian 12
#   debs_relative_links ROOT                  absolute symlinks inside ROOT made
#                                             relative, so they resolve in ROOT

debs_apt() {
  local arch="$1" state="$2"
  shift 2
  mkdir -p "$state/lists/partial" "$state/archives/partial"
  [ -f "$state/status" ] || : >"$state/status"
  # Downloads run as the calling user: apt's _apt sandbox user could not
  # write into a folder of ours.
  apt-get \
    -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch" \
    -o "Dir::State=$state" -o "Dir::State::Lists=$state/lists" \
    -o "Dir::State::status=$state/status" \
    -o "Dir::Cache=$state" -o "Dir::Cache::Archives=$state/archives" \
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" \
    -o "APT::Sandbox::User=$(id -un)" -o "Debug::NoLocking=1" \
    -o "APT::Install-Recommends=0" -o "APT::Get::Assume-Yes=1" \
    -q "$@"
}

debs_unpack() {
  local dest="$1"
  shift
  mkdir -p "$dest"
  local deb
  for deb in "$@"; do
    dpkg -x "$deb" "$dest"
  done
}

# The dynamic loader of some targets (armhf) searches /lib/<triplet> only
# while the root looks like an installed system's.
debs_merge_usr() {
  local root="$1" dir
  for dir in lib bin sbin; do
    if [ -d "$root/$dir" ] && [ ! -L "$root/$dir" ]; then
      mkdir -p "$root/usr/$dir"
      cp -a "$root/$dir/." "$root/usr/$dir/"
      rm -rf "${root:?}/$dir"
      ln -s "usr/$dir" "$root/$dir"
    fi
  done
}

debs_relative_links() {
  local root="$1" link target dir
  while IFS= read -r -d '' link; do
    target="$(readlink "$link")"
    case "$target" in
      /*)
        dir="$(dirname "${link#"$root"}")"
        ln -sfn "$(realpath -m --relative-to="$dir" "$target")" "$link"
        ;;
    esac
  done < <(find "$root" -type l -print0)
}
