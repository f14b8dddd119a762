# A fresh Debian 12 root for the stages that try the project where nothing was installed before:
# made once by debootstrap (minbase) and kept as a tarball in the cache folder, with the .deb files
# apt downloads; every run unpacks a fresh copy. Sourced by scripts/test-package and
# scripts/test-fresh, which need root (chroot, mount).
#
#   SORVANTA_CACHE=DIR   the cache folder (default ~/.cache/sorvanta)
#   DEBIAN_MIRROR=URL    default http://deb.debian.org/debian
#
# After `fresh_root NAME`, $root is the unpacked root with /proc, /dev/pts and apt's archive cache
# mounted, and `in_root COMMAND...` runs a command in it with a clean environment; everything is
# unmounted and removed when the script exits.

cache=${SORVANTA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sorvanta}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
root=
root_pids=()

fresh_root() {
  local name=$1 base=$cache/debian12-minbase.tar
  mkdir -p "$cache/apt-archives"
  chmod 755 "$cache" "$cache/apt-archives"  # apt downloads as the user _apt
  if [ ! -f "$base" ]; then
    echo "$name: making the Debian 12 minbase root once (debootstrap from $mirror)"
    local made
    made=$(mktemp -d "$cache/debootstrap.XXXXXX")
    debootstrap --variant=minbase bookworm "$made" "$mirror" >"$cache/debootstrap.log"
    tar -C "$made" --numeric-owner -cf "$base.part" .
    mv "$base.part" "$base"
    rm -rf --one-file-system "$made"
  fi
  root=$(mktemp -d "$cache/root.XXXXXX")
  trap remove_root EXIT
  tar -C "$root" -xf "$base"
  chmod 755 "$root"  # the tarball keeps the mode mktemp gave debootstrap's folder
  mount -t proc proc "$root/proc"
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"  # for dpkg's terminal log
  mount --bind "$cache/apt-archives" "$root/var/cache/apt/archives"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}

# Ends what was started in the root (the pids in root_pids), unmounts and removes it.
remove_root() {
  local pid mount
  for pid in "${root_pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  [ -n "$root" ] || return 0
  for mount in "$root/var/cache/apt/archives" "$root/dev/pts" "$root/proc"; do
    mountpoint -q "$mount" && umount "$mount"
  done
  # --one-file-system: whatever is still mounted in there is left alone.
  rm -rf --one-file-system "$root"
}

in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
