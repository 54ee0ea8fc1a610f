#!/usr/bin/env bash
# Installs the build into a scratch root, as a package would, and uses it from there.
#   layout    the files are where a desktop looks, and the installed game runs a match
#             from another working directory
#   own-data  the installed game reads its installed data folder, not the source tree
#   deb       cpack makes a .deb with that layout, a maintainer and dependencies
# Exit 77 tells ctest the check was skipped.
set -euo pipefail
mode="$1"; build="$2"
work="$(mktemp -d /tmp/derby-install-XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "install-check $mode: $*" >&2; exit 1; }

if [ "$mode" = deb ]; then
  command -v dpkg-deb >/dev/null || { echo "dpkg-deb is not installed; skipped"; exit 77; }
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >cpack.log 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
  deb="$(ls "$work"/*.deb 2>/dev/null | head -1)"
  [ -n "$deb" ] || fail "no .deb made"
  listing="$(dpkg-deb -c "$deb")"
  for f in ./usr/bin/derby ./usr/share/derby/data/vehicles.json ./usr/share/applications/derby.desktop \
           ./usr/share/icons/hicolor/256x256/apps/derby.png; do
    grep -q " $f\$" <<<"$listing" || fail "$f missing from $deb"
  done
  [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
  deps="$(dpkg-deb -f "$deb" Depends)"
  grep -q libsdl2 <<<"$deps" || fail "dependencies do not name SDL: '$deps'"
  echo "ok: $(basename "$deb") depends on: $deps"
  exit 0
fi

root="$work/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install failed"; }
usr="$root/usr"
derby="$usr/bin/derby"

if [ "$mode" = layout ]; then
  [ -x "$derby" ] || fail "bin/derby missing or not executable"
  for f in share/derby/data/vehicles.json share/derby/data/settings.json share/derby/data/levels/derby.json share/derby/data/voices/DeathMatch.wav \
           share/applications/derby.desktop share/icons/hicolor/256x256/apps/derby.png; do
    [ -s "$usr/$f" ] || fail "$f missing"
  done
  # The icon is a 256x256 PNG: signature, then the IHDR width and height.
  head="$(od -An -tx1 -N24 "$usr/share/icons/hicolor/256x256/apps/derby.png" | tr -d ' \n')"
  [ "${head:0:16}" = 89504e470d0a1a0a ] || fail "the icon is not a PNG"
  [ "${head:32:16}" = 0000010000000100 ] || fail "the icon is not 256x256"
  desktop="$usr/share/applications/derby.desktop"
  grep -qx 'Exec=derby play' "$desktop" && grep -qx 'Icon=derby' "$desktop" && grep -qx 'Type=Application' "$desktop" \
    || fail "derby.desktop lacks Exec, Icon or Type"
  if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop" || fail "derby.desktop is not valid"; fi
  mkdir -p "$work/elsewhere"
  out="$(cd "$work/elsewhere" && "$derby" sim --quiet --limit 1 --data-dir "$work/save" 2>&1)" || fail "the installed game failed: $out"
  grep -q '"outcome":' <<<"$out" || fail "no result line: $out"
  echo "ok: installed layout and a match from $work/elsewhere"
  exit 0
fi

if [ "$mode" = own-data ]; then
  mkdir -p "$work/elsewhere"
  # A refused file in the installed data must be the one reported: then that is what was read.
  echo '{ not json' >"$usr/share/derby/data/vehicles.json"
  set +e
  out="$(cd "$work/elsewhere" && "$derby" sim --quiet --limit 1 --data-dir "$work/save" 2>&1)"
  code=$?
  set -e
  [ "$code" -eq 3 ] || fail "expected exit 3 on the broken installed vehicles.json, got $code: $out"
  # The path may be written through bin/.., so only its installed tail is matched.
  grep -q "share/derby/data/vehicles.json" <<<"$out" || fail "the message does not name the installed file: $out"
  echo "ok: the installed game reads $usr/share/derby/data"
  exit 0
fi
fail "unknown mode"
