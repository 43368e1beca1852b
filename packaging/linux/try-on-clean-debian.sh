#!/bin/bash
# Installs the Debian package into a fresh Debian 12 (minbase debootstrap chroot, where only
# python3 exists and no `python` command) and starts it there as an ordinary user: --version,
# --help and a --test run. Run by hand as root, after `(cd build && cpack -G DEB)`:
#
#     packaging/linux/try-on-clean-debian.sh build/ruva_*.deb [CHROOT_FOLDER]
#
# The chroot folder (default /var/tmp/ruva-clean-debian) is made anew each time. With
# DISPLAY set to an X server whose socket is in /tmp/.X11-unix, the program is started a
# last time on that display, to be tried by hand (for example with a panel and its menu).
set -euo pipefail

deb=$(readlink -f "${1:?usage: $0 ruva_VERSION_amd64.deb [chroot folder]}")
root=${2:-/var/tmp/ruva-clean-debian}
[ "$(id -u)" = 0 ] || { echo "run as root (debootstrap and chroot need it)" >&2; exit 2; }
command -v debootstrap >/dev/null || apt-get install -y debootstrap

cleanup() {
    for m in tmp/.X11-unix dev/pts dev proc; do
        mountpoint -q "$root/$m" && umount "$root/$m"
    done
    return 0
}
trap cleanup EXIT

# The first bookworm source of this machine's apt, in either file form; none found
# leaves the choice to debootstrap.
machine_mirror() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -r "$f" ] || continue
        awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i == "bookworm") {
                 for (j = 2; j < i; j++) if ($j ~ /^[a-z+]+:\/\//) { print $j; exit } } }' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -r "$f" ] || continue
        awk 'BEGIN { RS = "" }
             /(^|\n)Enabled:[ \t]*no/ { next }
             { uri = ""; hit = 0
               n = split($0, lines, "\n")
               for (k = 1; k <= n; k++) {
                   if (lines[k] ~ /^URIs:/) { split(lines[k], w, /[ \t]+/); uri = w[2] }
                   if (lines[k] ~ /^Suites:/) { m = split(lines[k], w, /[ \t]+/)
                       for (i = 2; i <= m; i++) if (w[i] == "bookworm") hit = 1 }
               }
               if (hit && uri != "") print uri }' "$f"
    done
}

cleanup
rm -rf "$root"
mirror=$(machine_mirror | head -n 1)
debootstrap --variant=minbase bookworm "$root" ${mirror:+"$mirror"}
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/ruva.deb"

in_root() { chroot "$root" /bin/bash -c "$1"; }
as_user() { chroot "$root" su - tester -c "export XDG_RUNTIME_DIR=/tmp/rt-tester; $1"; }

in_root 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y /tmp/ruva.deb'
in_root 'useradd -m tester'
in_root 'command -v python && echo "unexpected: a python command exists" || echo "no python command, as on a plain Debian"'
as_user 'ruva --version && ruva --help | head -3'
as_user 'QT_QPA_PLATFORM=offscreen timeout 120 ruva --test > /dev/null 2>&1'
log=$root/home/tester/.local/share/ruva/log.txt
grep -a "First shell:" "$log"
grep -aq "Stopping after" "$log" || { echo "FAILED: no 'Stopping after' line in $log" >&2; exit 1; }
echo "--test run ended normally"

if [ -n "${DISPLAY:-}" ] && [ -d /tmp/.X11-unix ]; then
    mkdir -p "$root/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    echo "Starting ruva on $DISPLAY; close it to end this script."
    as_user "DISPLAY=$DISPLAY ruva"
fi
