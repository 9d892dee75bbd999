#!/usr/bin/env bash
# Builds, from Debian's packages, the emulated PC in which the 32-bit test of
# the library runs: Debian 12 amd64 (minbase) with the i386 architecture and
# wine32/wine64, Debian's own amd64 kernel, a small initramfs that mounts the
# root disk, and a wine prefix prepared by one boot of the guest itself.
#
# The guest is kept in R120_GUEST_CACHE (/var/cache/r120-guest), in a folder
# named by a hash of its recipe (this script, the guest's init and its
# programs); it is rebuilt only when the recipe changes. Prints the folder's
# path on its last line. Every step runs under a time limit and a failure
# names the step. With --cached-only it builds nothing: it prints the
# folder when the guest is cached and exits 3 when it is not.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../packages.sh"

cache_root="${R120_GUEST_CACHE:-/var/cache/r120-guest}"
mirror="${R120_GUEST_MIRROR:-http://deb.debian.org/debian}"
suite=bookworm
recipe=$(cat "$here/build-guest.sh" "$here/guest-init" "$here/guest-run" "$here/boot-guest.sh" | sha256sum | cut -c1-16)
guest="$cache_root/$recipe"

step_failed() {
    echo "guest build FAILED at step: $1" >&2
    exit 1
}
timed() { # timed SECONDS STEP COMMAND...
    local limit=$1 name=$2 start=$SECONDS
    shift 2
    echo "guest build: $name" >&2
    # Functions of this script run in a child bash (timeout runs programs).
    timeout --kill-after=10 "$limit" bash -c '"$@"' step "$@" >&2 || step_failed "$name (status $?, limit ${limit}s)"
    echo "guest build: $name done in $((SECONDS - start)) s" >&2
}

export -f as_root install_missing

if [ -f "$guest/ready" ]; then
    echo "$guest"
    exit 0
fi
# --cached-only: only say whether the guest of this recipe is in the cache.
if [ "${1:-}" = --cached-only ]; then
    echo "no guest of this recipe in $cache_root ($recipe)" >&2
    exit 3
fi

timed 900 "install the host's tools" install_missing qemu-system-x86 debootstrap busybox-static \
    cpio e2fsprogs kmod

as_root mkdir -p "$cache_root"
work="$cache_root/build-$recipe"
as_root rm -rf "$work"
as_root mkdir -p "$work"
root="$work/root"

cleanup_mounts() {
    local m
    for m in dev/pts dev proc sys; do
        mountpoint -q "$root/$m" 2>/dev/null && as_root umount -l "$root/$m" || true
    done
}
trap cleanup_mounts EXIT

timed 1800 "debootstrap $suite (minbase)" as_root debootstrap --variant=minbase \
    --include=ca-certificates "$suite" "$root" "$mirror"

as_root mount -t proc proc "$root/proc"
as_root mount -t sysfs sys "$root/sys"
as_root mount --bind /dev "$root/dev"
as_root mount --bind /dev/pts "$root/dev/pts"
printf '#!/bin/sh\nexit 101\n' | as_root tee "$root/usr/sbin/policy-rc.d" >/dev/null
as_root chmod +x "$root/usr/sbin/policy-rc.d"
in_root() { as_root chroot "$root" env DEBIAN_FRONTEND=noninteractive LC_ALL=C "$@"; }
export root
export -f in_root

timed 60 "add the i386 architecture" in_root dpkg --add-architecture i386
timed 600 "apt-get update in the guest" in_root apt-get update -qq
timed 1800 "install wine, wine32, wine64" in_root apt-get install -y -qq \
    --no-install-recommends wine wine32 wine64 libwine:i386 fonts-wine poppler-utils
kernel_package=$(in_root apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-/ {print $2; exit}')
[ -n "$kernel_package" ] || step_failed "find the kernel package"
timed 600 "download $kernel_package" in_root sh -c "cd /tmp && apt-get download $kernel_package"
as_root sh -c "dpkg-deb -x '$root'/tmp/${kernel_package}_*.deb '$work/kernel'"
as_root rm -f "$root"/tmp/*.deb
in_root apt-get clean
as_root rm -rf "$root/var/lib/apt/lists"/* "$root/usr/share/doc" "$root/usr/share/man" \
    "$root/usr/share/locale"
cleanup_mounts

# The guest's side: its init (in the initramfs) and the runner (in the root).
as_root install -m 755 "$here/guest-run" "$root/sbin/r120-guest-run"
echo r120-guest | as_root tee "$root/etc/hostname" >/dev/null

# The initramfs: static busybox, the modules that reach the root disk.
version=$(ls "$work/kernel/lib/modules")
initramfs="$work/initramfs"
as_root mkdir -p "$initramfs"/{bin,dev,proc,sys,newroot,lib/modules}
as_root cp /bin/busybox "$initramfs/bin/busybox"
as_root install -m 755 "$here/guest-init" "$initramfs/init"
modules=(virtio_pci virtio_blk ext4 crc32c_generic)
for m in "${modules[@]}"; do
    as_root /sbin/modprobe -d "$work/kernel" -S "$version" --show-depends "$m" 2>/dev/null || true
done | awk '$1 == "insmod" {print $2}' | awk '!seen[$0]++' >"$work/module-list" \
    || true
if [ ! -s "$work/module-list" ]; then
    as_root /sbin/depmod -b "$work/kernel" "$version"
    for m in "${modules[@]}"; do
        as_root /sbin/modprobe -d "$work/kernel" -S "$version" --show-depends "$m"
    done | awk '$1 == "insmod" {print $2}' | awk '!seen[$0]++' >"$work/module-list"
fi
[ -s "$work/module-list" ] || step_failed "find the modules of the root disk"
: | as_root tee "$initramfs/lib/modules/order" >/dev/null
while read -r path; do
    name=$(basename "$path")
    case "$name" in
    *.ko.xz) as_root sh -c "xz -dc '$path' > '$initramfs/lib/modules/${name%.xz}'"; name=${name%.xz} ;;
    *) as_root cp "$path" "$initramfs/lib/modules/$name" ;;
    esac
    echo "$name" | as_root tee -a "$initramfs/lib/modules/order" >/dev/null
done <"$work/module-list"
as_root sh -c "cd '$initramfs' && find . | cpio -o -H newc --quiet | gzip -1 > '$work/initrd.img'"
as_root cp "$work/kernel/boot/vmlinuz-$version" "$work/vmlinuz"

# The root disk: the tree as an ext4 image, with room for the prefix.
size_mb=$(( $(as_root du -sm "$root" | cut -f1) + 2500 ))
timed 600 "make the root disk (${size_mb} MiB)" as_root mke2fs -q -t ext4 -L r120root \
    -d "$root" "$work/root.img" "${size_mb}M"
as_root rm -rf "$root" "$initramfs" "$work/kernel"

# One boot prepares the wine prefix (the first start of wine) on the disk.
timed 1500 "prepare the wine prefix in the guest" "$here/boot-guest.sh" --prepare "$work"
as_root touch "$work/ready"
as_root rm -rf "$guest"
as_root mv "$work" "$guest"
echo "$guest"
