#!/usr/bin/env bash
# The two packages on a system of their own: a scratch root with its own dpkg database and
# alternatives (the machine's own are never touched). Installs both and sees the simulated
# units active; registers a stand-in for a maker's library (a test library of version 2.0)
# at a higher priority and sees the installed panel load it; removes and reinstalls the
# simulated units and sees the stand-in still active and its file unchanged; purges both
# packages and sees nothing of theirs left.
# The installed program runs in a chroot of the scratch root, in a mount namespace of its
# own into which the machine's libraries and fonts are bound (needs root and unshare).
set -euo pipefail
cd "$(dirname "$0")/.."
panel=$(ls build/packages/zq-control-panel_*.deb)
sim=$(ls build/packages/zq-control-panel-sim_*.deb)
stand_in=build/default/fixtures/v2_0/libZQ700Comm.so
[ -f "$stand_in" ] || cmake --build --preset default --target fixture_v2_0 >/dev/null

root=$(mktemp -d /tmp/zq-scratch-root-XXXXXX)
trap 'rm -rf "$root" "$root.dpkg-log"' EXIT
fail() {
    echo "alternatives check: $*" >&2
    exit 1
}

# The scratch root's own layout: a dpkg database, the merged /usr links, and the points
# where the machine's folders are bound while the program runs.
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/etc/alternatives"
touch "$root/var/lib/dpkg/status"
bound=(usr/lib/x86_64-linux-gnu usr/lib64 usr/share/fonts usr/share/fontconfig etc/fonts dev
       proc tmp)
for d in "${bound[@]}"; do mkdir -p "$root/$d"; done
ln -s usr/lib "$root/lib"
ln -s usr/lib64 "$root/lib64"
# What the purge must leave as it was: all but dpkg's own database, the system's logs (dpkg
# and update-alternatives log there on any system) and the machine's font cache (made by
# any program that draws text).
listing() {
    (cd "$root" && find . ! -path './var/lib/dpkg/*' ! -path './var/log*' ! -path './var/cache*' |
        LC_ALL=C sort)
}
before=$(listing)

# The maintainer scripts run outside the chroot with DPKG_ROOT set, which update-alternatives
# honours; the packages' dependencies are the machine's, bound in at run time.
dpkg_in_root() {
    dpkg --root="$root" --force-script-chrootless --force-depends --force-not-root \
        --log=/dev/null "$@" >"$root.dpkg-log" 2>&1 || { cat "$root.dpkg-log" >&2; exit 1; }
}
alternatives() { update-alternatives --root "$root" "$@"; }
active() { alternatives --query zq700comm 2>/dev/null | sed -n 's/^Value: //p'; }

# The library line the installed program prints at start-up.
library_line() {
    unshare -m -- sh -ec '
        root=$1
        shift
        for d in "$@"; do [ -e "/$d" ] && mount --rbind "/$d" "$root/$d"; done
        exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin QT_QPA_PLATFORM=offscreen ZQ700_SIM_SOCKET=off \
            ZQ_REPORT_FIRST_PAINT="$(date +%s%N)" timeout 60 chroot "$root" /usr/bin/zq-control-panel
    ' sh "$root" "${bound[@]}" 2>&1 | sed -n 's/^zq-control-panel: //p'
}

# The installed zqctl, through the link on the PATH: it loads the library the program loads.
zqctl_in_root() {
    unshare -m -- sh -ec '
        root=$1
        shift
        while [ "$1" != -- ]; do [ -e "/$1" ] && mount --rbind "/$1" "$root/$1"; shift; done
        shift
        exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin ZQ700_SIM_SOCKET=off \
            timeout 60 chroot "$root" /usr/bin/zqctl "$@"
    ' sh "$root" "${bound[@]}" -- "$@" 2>&1
}

dpkg_in_root -i "$panel" "$sim"
sim_lib=/usr/lib/zq-control-panel/sim/libZQ700Comm.so
[ "$(active)" = "$sim_lib" ] || fail "after installing, the active library is '$(active)'"
[ "$(readlink "$root/usr/lib/zq-control-panel/libZQ700Comm.so")" = \
    /etc/alternatives/zq700comm ] || fail "the program's library is not the alternatives link"
echo "installed: the simulated units are the device library"

can_run=false
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then can_run=true; fi
if $can_run; then
    seen=$(library_line)
    [ "$seen" = "device library $sim_lib, version 1.0.0.0" ] ||
        fail "the installed program says '$seen'"
    echo "installed program: $seen"
    listed=$(zqctl_in_root --json list)
    case $listed in
        *'"serial":7001'*) echo "installed zqctl: lists the simulated units" ;;
        *) fail "the installed zqctl lists '$listed'" ;;
    esac
else
    echo "installed program not started: the chroot needs root and unshare"
fi

# The maker's library, as the README tells the IT person to register it.
maker_dir=/opt/maker
mkdir -p "$root$maker_dir"
cp "$stand_in" "$root$maker_dir/libZQ700Comm.so"
sum=$(sha256sum <"$root$maker_dir/libZQ700Comm.so")
alternatives --install /usr/lib/zq-control-panel/libZQ700Comm.so zq700comm \
    "$maker_dir/libZQ700Comm.so" 50 >/dev/null
[ "$(active)" = "$maker_dir/libZQ700Comm.so" ] || fail "the maker's library is not active"
if $can_run; then
    seen=$(library_line)
    [ "$seen" = "device library $maker_dir/libZQ700Comm.so, version 2.0.0.0" ] ||
        fail "with the maker's library the installed program says '$seen'"
    echo "installed program: $seen"
fi

dpkg_in_root -r zq-control-panel-sim
[ "$(active)" = "$maker_dir/libZQ700Comm.so" ] || fail "removing the simulated units changed it"
dpkg_in_root -i "$sim"
[ "$(active)" = "$maker_dir/libZQ700Comm.so" ] || fail "reinstalling the simulated units won"
[ "$(sha256sum <"$root$maker_dir/libZQ700Comm.so")" = "$sum" ] ||
    fail "the maker's library file changed"
echo "simulated units removed and reinstalled: the maker's library stays active, unchanged"

# The IT person withdraws the maker's library, then both packages are purged.
alternatives --remove zq700comm "$maker_dir/libZQ700Comm.so" >/dev/null
rm -r "$root/opt"
dpkg_in_root --purge zq-control-panel-sim zq-control-panel
after=$(listing)
left=$(comm -13 <(echo "$before") <(echo "$after"))
[ -z "$left" ] || fail "left after purging both packages: $left"
[ ! -e "$root/var/lib/dpkg/alternatives/zq700comm" ] || fail "the alternative is still registered"
echo "purged: nothing of the packages is left"
