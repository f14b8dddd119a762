#!/usr/bin/env bash
# Installs the build into a temporary prefix under DESTDIR and checks the tree: the programs, the
# desktop entry and metainfo (validated), the icons, the example themes, the drum grooves, the
# man pages and the LV2 bundle.
#   check_install.sh BUILD_DIR VERSION
set -euo pipefail
build_dir=$1
version=$2  # the project's
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
prefix=/opt/sorvanta-test
DESTDIR="$stage" cmake --install "$build_dir" --prefix "$prefix" >/dev/null
root=$stage$prefix

fail() { echo "install check: $*" >&2; exit 1; }
for f in bin/sorvanta bin/sorvanta-export; do
  [ -x "$root/$f" ] || fail "missing program $f"
done
for f in share/applications/org.sorvanta.Sorvanta.desktop \
         share/metainfo/org.sorvanta.Sorvanta.metainfo.xml \
         share/icons/hicolor/scalable/apps/sorvanta.svg \
         share/man/man1/sorvanta.1 share/man/man1/sorvanta-export.1; do
  [ -s "$root/$f" ] || fail "missing $f"
done
for size in 16 24 32 48 64 128 256; do
  png=$root/share/icons/hicolor/${size}x${size}/apps/sorvanta.png
  [ -s "$png" ] || fail "missing ${size}px icon"
  # PNG header: width and height are the big-endian words at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "${size}px icon is $dims"
done
themes=$(find "$root/share/sorvanta/Theme" -name '*.txt' | wc -l)
[ "$themes" -ge 8 ] || fail "only $themes example themes installed"

desktop-file-validate "$root/share/applications/org.sorvanta.Sorvanta.desktop"
appstreamcli validate --no-net "$root/share/metainfo/org.sorvanta.Sorvanta.metainfo.xml" >/dev/null \
  || fail "appstreamcli rejects the metainfo"
grep -q '^Categories=AudioVideo;Audio;Music;$' "$root/share/applications/org.sorvanta.Sorvanta.desktop" \
  || fail "desktop entry categories"
for page in sorvanta sorvanta-export; do
  # groff warns on stderr about malformed requests; a clean page prints none.
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/share/man/man1/$page.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done
[ "$("$root/bin/sorvanta-export" --version)" = "sorvanta-export $version" ] || fail "--version"
# The chord chart's module is found under the prefix the tool was installed in.
theme=$(find "$root/share/sorvanta/Theme" -name '*.txt' | head -1)
"$root/bin/sorvanta-export" --chart "$theme" "$stage/chart.pdf" || fail "--chart"
[ "$(head -c 5 "$stage/chart.pdf")" = "%PDF-" ] || fail "--chart wrote no PDF"
# The installed programs find the grooves installed beside them.
[ -s "$root/share/sorvanta/grooves.txt" ] || fail "missing share/sorvanta/grooves.txt"
"$root/bin/sorvanta-export" --drums list | grep -q $'^waltz\t3 / 4$' || fail "--drums list"
# The LV2 bundle where the hosts look (lib/lv2, not the multiarch folder), valid and loadable.
if [ -d "$build_dir/lv2/sorvanta.lv2" ]; then
  bundle=$root/lib/lv2/sorvanta.lv2
  for f in manifest.ttl sorvanta.ttl sorvanta.so; do
    [ -s "$bundle/$f" ] || fail "missing lib/lv2/sorvanta.lv2/$f"
  done
  lv2_validate "$bundle"/*.ttl >/dev/null 2>&1 || fail "lv2_validate rejects the installed bundle"
  LV2_PATH=$root/lib/lv2 lv2info urn:sorvanta:lv2 2>/dev/null | grep -q "Binary: *file://$bundle/sorvanta.so" \
    || fail "lilv does not find the installed plug-in"
fi
echo "install check: passed"
