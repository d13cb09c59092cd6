# Sourced by the scripts that work in a fresh, minimal Debian 12 chroot
# (packaging/build-in-chroot, packaging/fresh-machine-check): the one way they
# make it, mount what it needs, run commands in it and leave nothing mounted.
# Needs root (debootstrap, chroot, mounts).
#
#   chroot_init NAME WORK_DIR   root=WORK_DIR/root; checks the tools and that
#                               nothing is left mounted there; finds the mirror
#   chroot_create               debootstrap --variant=minbase bookworm into root
#                               from the mirror, and its apt sources
#   chroot_mount                /proc, /sys, /dev/pts, /dev/shm; unmounted on exit
#   in_root COMMAND...          COMMAND in the chroot, in a clean environment
# MIRROR names the Debian mirror; by default the one that apt uses here.

chroot_suite=bookworm

# The mirror apt uses here for the suite: deb822 sources first, then the
# one-line format.
mirror_of() {
    local want=$1 f
    {
        for f in /etc/apt/sources.list.d/*.sources; do
            [ -f "$f" ] || continue
            awk -v want="$want" '
                /^[ \t]*$/ { if (uri != "" && suites ~ ("(^| )" want "( |$)")) { print uri; exit } uri = ""; suites = ""; next }
                /^URIs:/ { uri = $2 }
                /^Suites:/ { $1 = ""; suites = $0 }
                END { if (uri != "" && suites ~ ("(^| )" want "( |$)")) print uri }' "$f"
        done
        for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [ -f "$f" ] || continue
            awk -v want="$want" '$1 == "deb" { for (i = 2; i < NF; i++) if ($i !~ /^\[/) { if ($(i + 1) == want) print $i; break } }' "$f"
        done
    } | head -n 1
}

chroot_init() {
    chroot_name=$1
    work=$(realpath -m "$2")
    root=$work/root
    if [ "$(id -u)" -ne 0 ]; then
        echo "$chroot_name: needs root (debootstrap and chroot)" >&2
        exit 1
    fi
    if ! command -v debootstrap >/dev/null; then
        echo "$chroot_name: debootstrap is missing (apt-get install debootstrap)" >&2
        exit 1
    fi
    mirror=${MIRROR:-$(mirror_of "$chroot_suite")}
    mirror=${mirror:-http://deb.debian.org/debian}
    security=$(mirror_of "$chroot_suite-security")
    mkdir -p "$work"
    # A run that was killed may have left its mounts: the chroot is not
    # removed through them.
    if awk -v root="$root/" 'index($2 "/", root) == 1 { found = 1 } END { exit !found }' /proc/mounts; then
        echo "$chroot_name: something is still mounted under $root; unmount it first" >&2
        exit 1
    fi
    echo "$chroot_name: $chroot_suite from $mirror${security:+ and $security}, in $root"
}

chroot_create() {
    rm -rf "$root"
    debootstrap --variant=minbase "$chroot_suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 || {
        tail -n 30 "$work/debootstrap.log"
        exit 1
    }
    {
        echo "deb $mirror $chroot_suite main"
        echo "deb $mirror $chroot_suite-updates main"
        [ -z "$security" ] || echo "deb $security $chroot_suite-security main"
    } >"$root/etc/apt/sources.list"
    # Nothing in the chroot starts services.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
}

chroot_mounted=()
chroot_unmount() {
    local i
    for ((i = ${#chroot_mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${chroot_mounted[i]}" 2>/dev/null || true
    done
    chroot_mounted=()
}
chroot_mount_one() {
    mkdir -p "$root/$2"
    mount "${@:3}" "$1" "$root/$2"
    chroot_mounted+=("$root/$2")
}
chroot_mount() {
    trap chroot_unmount EXIT
    chroot_mount_one proc proc -t proc
    chroot_mount_one sysfs sys -t sysfs
    chroot_mount_one devpts dev/pts -t devpts -o newinstance,ptmxmode=0666
    chroot_mount_one tmpfs dev/shm -t tmpfs
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
}

in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}
