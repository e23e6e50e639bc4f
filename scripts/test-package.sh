#!/usr/bin/env bash
# Checks the desktop file and the AppStream metadata, makes the Debian package with CPack, checks it with
# lintian (a warning fails: among them a program or module built without hardening, or a maintainer
# script calling ldconfig for the private modules), installs it with apt, starts the installed `orvanta`
# on a private Xvfb display and waits for its window, then purges the package and checks that none of
# its files is left.
#   scripts/test-package.sh [build-dir]     (the build dir must be configured and built)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
fail() { echo "test-package: $*" >&2; exit 1; }

echo "== desktop file and metadata"
desktop-file-validate resources/orvanta.desktop
cmake --build "$build" --target orvanta orvanta_manual >/dev/null
appstreamcli validate --no-net --pedantic "$build"/generated/*.metainfo.xml

echo "== package"
rm -f "$build"/orvanta_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package="$(ls "$PWD/$build"/orvanta_*.deb)"
depends="$(dpkg-deb -f "$package" Depends)"
echo "$depends"
# The sound module's libraries come from dpkg-shlibdeps reading the module; it is loaded at run time.
for library in libpulse0 libsndfile1 libsamplerate0; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "the package does not depend on $library, which the sound module needs"
done
# Lintian must find nothing it calls a warning or an error; what it finds is shown with its explanation.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh installs it)"
lintian --info --fail-on error,warning "$package" || fail "lintian finds warnings or errors in the package (above)"

if dpkg-query -W -f='${Status}' orvanta 2>/dev/null | grep -q 'install ok installed'; then
  echo "test-package: an orvanta package is already installed on this machine; not replacing it (skipped)"
  exit 0
fi

source scripts/xvfb.sh
installed=""
cleanup() {
  xvfb_stop
  if [ -n "$installed" ]; then
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq orvanta >/dev/null || true
  fi
}
trap cleanup EXIT

echo "== install"
installed=yes
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$package" >/dev/null
files="$(dpkg-query -L orvanta)"
for f in /usr/bin/orvanta /usr/share/applications/orvanta.desktop /usr/share/man/man1/orvanta.1.gz \
         /usr/share/icons/hicolor/48x48/apps/orvanta.png /usr/share/icons/hicolor/scalable/apps/orvanta.svg; do
  [ -e "$f" ] || fail "$f is not installed"
done
ls /usr/share/metainfo/*.metainfo.xml | xargs grep -l '<binary>orvanta</binary>' >/dev/null || fail "metadata missing"
[ "$(orvanta --version)" = "Orvanta $(sed -n 's/^project(Orvanta VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] \
  || fail "orvanta --version says: $(orvanta --version)"
man -w orvanta >/dev/null || fail "man orvanta finds no page"
# Printing, the update check, the sound and Link are modules the program loads (the sound once its
# window shows, Link when it is turned on, the others when first used) from this folder beside its own:
# each must be there, with its entry point and every library it needs.
modules="/usr/bin/$(sed -n 's/^#define ORVANTA_MODULE_FOLDER "\(.*\)"$/\1/p' "$build/generated/orvanta_config.h")"
for module in network printing sound link; do
  file="$modules/orvanta-$module.so"
  [ -f "$file" ] || fail "$file is not installed"
  nm -D --defined-only "$file" | grep -qw "orvanta_${module}_module" || fail "$file has no entry point"
  ! ldd "$file" | grep 'not found' || fail "$file needs libraries the package does not bring"
done

echo "== start the installed program"
xvfb_start 116
number="${xvfb_display#:}"
home="$(mktemp -d)"
DISPLAY=":$number" XDG_CONFIG_HOME="$home" orvanta >"$home/log" 2>&1 &
program=$!
shown=""
for _ in $(seq 1 200); do
  if DISPLAY=":$number" xwininfo -root -tree | grep -q '"Orvanta"'; then shown=yes; break; fi
  kill -0 "$program" 2>/dev/null || break
  sleep 0.05
done
# Once the window shows, the installed program loads its sound module from where the package put it.
sound=""
for _ in $(seq 1 100); do
  [ -n "$shown" ] || break
  if grep -q '/orvanta-sound\.so$' "/proc/$program/maps" 2>/dev/null; then sound=yes; break; fi
  sleep 0.02
done
# With Link off (a new user's settings) its module is not loaded.
link=""
grep -q '/orvanta-link\.so$' "/proc/$program/maps" 2>/dev/null && link=yes
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
[ -n "$shown" ] || { cat "$home/log" >&2; fail "the installed orvanta showed no window"; }
[ -n "$sound" ] || { cat "$home/log" >&2; fail "the installed orvanta did not load its sound module"; }
[ -z "$link" ] || { cat "$home/log" >&2; fail "the installed orvanta loaded its Link module with Link off"; }
rm -rf "$home"
echo "the installed orvanta showed its window, loaded its sound module and, with Link off, not its Link module"

echo "== remove"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq orvanta >/dev/null
installed=""
! dpkg-query -W -f='${Status}' orvanta 2>/dev/null | grep -q 'installed' || fail "orvanta is still installed"
left=""
while IFS= read -r f; do
  # Folders shared with other packages (/usr/share/icons/...) stay; the package's own files must go.
  [ -f "$f" ] || [ -L "$f" ] && left+="$f "
done <<<"$files"
[ -z "$left" ] || fail "files left after purge: $left"
echo "package test passed: built, installed, started, purged"
