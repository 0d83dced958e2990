#!/usr/bin/env bash
# Checks the release command (tools/release.sh): run from two clean clones
# of this repository in different folders it makes the same files, byte
# for byte (else it names the file and where it differs: diffoscope where
# installed, else the first differing byte and, in an archive, the member);
# then opens each file as its user would: the Unix archive's program in a
# pseudo-terminal, the .deb installed and lintian-clean (tools/check-package.sh),
# the Windows program under wine, the DOS one in DOSBox, the page in
# headless Chromium, and the source archive built and tested with ./test.sh;
# SHA256SUMS verifies; cmake --list-presets names every host.
# Usage: tools/check-release.sh [work-dir]   (default: a temporary one)
# Checks the committed HEAD: uncommitted changes are not in the clones.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-}
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)

"$repo/tools/need-packages.sh" git unzip wine wine64 dosbox chromium-headless-shell util-linux
problems=0
bad() { echo "check-release: $*" >&2; problems=$((problems + 1)); }

list=$(cd "$repo" && cmake --list-presets=all)
for preset in default release dos windows web ci; do
  grep -q "^  \"$preset\" " <<<"$list" || bad "cmake --list-presets does not list $preset"
done

## Two clones, in folders of different names and depths, each released.
one=$work/one/quillabentrox-doc
two=$work/two/elsewhere/qdoc
rm -rf "$work/one" "$work/two"
for clone in "$one" "$two"; do
  git clone -q "$repo" "$clone"
  echo "check-release: tools/release.sh in $clone" >&2
  (cd "$clone" && tools/release.sh) >"$clone.log" 2>&1 || { cat "$clone.log" >&2; bad "tools/release.sh failed in $clone"; exit 1; }
done

# Where two files differ: diffoscope's report, or the first byte, and in
# an archive the first member that differs.
where() {  # a b
  if command -v diffoscope >/dev/null; then
    diffoscope --text - "$1" "$2" | head -n 60 >&2 || true
    return
  fi
  cmp "$1" "$2" >&2 || true
  local x=$work/where-a y=$work/where-b
  rm -rf "$x" "$y"
  mkdir "$x" "$y"
  case $1 in
    *.tar.gz) tar -xzf "$1" -C "$x" && tar -xzf "$2" -C "$y" ;;
    *.zip) unzip -q "$1" -d "$x" && unzip -q "$2" -d "$y" ;;
    *.deb) dpkg-deb -R "$1" "$x/deb" && dpkg-deb -R "$2" "$y/deb" ;;
    *) return ;;
  esac
  diff -rq "$x" "$y" >&2 || true
}
(cd "$one/dist" && ls) >"$work/one.files"
(cd "$two/dist" && ls) >"$work/two.files"
cmp -s "$work/one.files" "$work/two.files" ||
  { bad "the two runs made other files:"; diff "$work/one.files" "$work/two.files" >&2 || true; }
while read -r f; do
  [ -f "$two/dist/$f" ] || continue
  if ! cmp -s "$one/dist/$f" "$two/dist/$f"; then
    bad "$f differs between the two runs:"
    where "$one/dist/$f" "$two/dist/$f"
  fi
done <"$work/one.files"

## The files of the first run, as their users get them.
dist=$one/dist
version=$(cat "$one/build-release/unix/static/packaging/version")
name=quillabentrox-doc-$version
# NEWS.md's newest entry is this release's (packaging/changelog's is
# checked by tools/check-package.sh).
news=$(grep -m 1 '^## ' "$one/NEWS.md")
[[ "$news" == "## ${version%%[+~]*}, "* ]] || bad "NEWS.md's newest heading is '$news', not for ${version%%[+~]*}"
arch=$(dpkg --print-architecture)
printf '%s\n' "$name-linux-x86_64.tar.gz" "quillabentrox-doc_${version}_$arch.deb" "$name-windows-x86_64.zip" \
  "$name-dos.zip" "$name-web.html" "$name-src.tar.gz" SHA256SUMS | LC_ALL=C sort >"$work/want.files"
(cd "$dist" && ls | LC_ALL=C sort) >"$work/got.files"
cmp -s "$work/want.files" "$work/got.files" ||
  { bad "dist/ holds other files than it should:"; diff "$work/want.files" "$work/got.files" >&2 || true; }
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) >&2 || bad "SHA256SUMS does not verify"
[ "$(wc -l <"$dist/SHA256SUMS")" = 6 ] || bad "SHA256SUMS does not list the six files"

# The first line of --version, without the CR a console or a terminal adds.
says_version() {  # what text
  local first
  first=$(head -n 1 <<<"$2" | tr -d '\r')
  [ "$first" = "quillabentrox-doc $version" ] || bad "$1 says '$first', not 'quillabentrox-doc $version'"
}
crlf_only() {  # what file: every line ends CR LF
  [ -s "$2" ] || { bad "$1 is empty or missing"; return; }
  [ "$(grep -c $'\r$' "$2")" = "$(wc -l <"$2")" ] && [ -z "$(tail -c 1 "$2" | tr -d '\n')" ] ||
    bad "$1 does not end every line with CR LF"
}

# The Unix archive and the Debian package: their files, lintian, the
# manual page (tools/check-package.sh); the archive's program in a
# pseudo-terminal; the package installed into a root of its own.
bash "$repo/tools/check-package.sh" "$dist/quillabentrox-doc_${version}_$arch.deb" "$dist/$name-linux-x86_64.tar.gz" "$version" ||
  bad "tools/check-package.sh finds problems in the package or the archive"
mkdir -p "$work/unix"
tar -xzf "$dist/$name-linux-x86_64.tar.gz" -C "$work/unix"
says_version "the archive's program in a pseudo-terminal" \
  "$(timeout 20 script -qec "$work/unix/$name-linux-x86_64/bin/quillabentrox-doc --version" /dev/null </dev/null)"
root=$work/dpkg-root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# --force-depends: the scratch root has none of the system's libraries,
# which the program then takes from the system it runs on.
if dpkg --root="$root" --force-depends --force-not-root -i "$dist/quillabentrox-doc_${version}_$arch.deb" >"$work/dpkg.log" 2>&1; then
  says_version "the installed package's program" "$("$root/usr/bin/quillabentrox-doc" --version </dev/null)"
  dpkg --root="$root" --force-not-root -r quillabentrox-doc >>"$work/dpkg.log" 2>&1 || bad "dpkg -r fails: $(cat "$work/dpkg.log")"
  [ ! -e "$root/usr/bin/quillabentrox-doc" ] || bad "dpkg -r leaves the program"
else
  bad "dpkg -i fails: $(cat "$work/dpkg.log")"
fi

# Windows: the zip's one folder, CRLF texts, the program under wine.
mkdir -p "$work/win"
unzip -q "$dist/$name-windows-x86_64.zip" -d "$work/win"
win=$work/win/$name-windows-x86_64
for f in README.txt NEWS.txt LICENSE.txt third-party/NOTICE.txt third-party/GPL-3.txt \
  third-party/GCC-exception-3.1.txt third-party/mingw-w64.txt; do
  crlf_only "the Windows zip's $f" "$win/$f"
done
grep -qF "$version" "$win/README.txt" || bad "the Windows README does not name $version"
export WINEPREFIX=$work/wine WINEDEBUG=-all
says_version "the Windows program under wine" "$(timeout 300 wine "$win/quillabentrox-doc.exe" --version </dev/null 2>/dev/null)"

# DOS: the FreeDOS package's layout, 8.3 names, CRLF, code page 437; the
# LSM names the version, QDOC.COM carries it and runs in DOSBox.
dos=$work/dos
mkdir -p "$dos"
unzip -q "$dist/$name-dos.zip" -d "$dos"
(cd "$dos" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/dos.files"
printf '%s\n' APPINFO/QDOC.LSM BIN/QDOC.COM DOC/QDOC/LICENSE.TXT DOC/QDOC/README.TXT >"$work/dos.want"
cmp -s "$work/dos.want" "$work/dos.files" || { bad "the DOS zip holds other files:"; diff "$work/dos.want" "$work/dos.files" >&2 || true; }
grep -vqE '^([A-Z0-9_-]{1,8}/)*[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$' "$work/dos.files" && bad "the DOS zip has names that are not 8.3"
for f in APPINFO/QDOC.LSM DOC/QDOC/README.TXT DOC/QDOC/LICENSE.TXT; do crlf_only "the DOS zip's $f" "$dos/$f"; done
tr -d '\r' <"$dos/APPINFO/QDOC.LSM" | grep -qE "^Version: +$version\$" || bad "APPINFO/QDOC.LSM does not say Version: $version"
# Code page 437: its box lines are single bytes (CDh, C4h), not UTF-8.
if iconv -f UTF-8 -t UTF-8 "$dos/DOC/QDOC/README.TXT" >/dev/null 2>&1 || ! grep -q $'\xcd' "$dos/DOC/QDOC/README.TXT"; then
  bad "DOC/QDOC/README.TXT is not in code page 437"
fi
grep -aqF "quillabentrox-doc $version" "$dos/BIN/QDOC.COM" || bad "QDOC.COM does not carry 'quillabentrox-doc $version'"
printf '@ECHO OFF\r\nBIN\\QDOC.COM < NUL\r\nIF ERRORLEVEL 1 GOTO END\r\nECHO RAN > RAN.TXT\r\n:END\r\nEXIT\r\n' >"$dos/RUN.BAT"
printf '[cpu]\ncycles=max\n[autoexec]\nmount c "%s"\nc:\nRUN.BAT\n' "$dos" >"$work/dosbox.conf"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox -conf "$work/dosbox.conf" -noconsole >"$work/dosbox.log" 2>&1 || true
[ -f "$dos/RAN.TXT" ] || bad "QDOC.COM from the DOS zip did not run to its end in DOSBox: $(tail -c 300 "$work/dosbox.log")"

# The page: one file that names its version and shows the manual in
# headless Chromium.
page=$dist/$name-web.html
grep -qF "<meta name=\"generator\" content=\"quillabentrox-doc $version\">" "$page" || bad "the page names no version $version"
# (Only data: addresses, which the page carries in itself: its icon.)
grep -oE '<(script|link|img)[^>]* (src|href)=[^ >]*' "$page" | grep -vqE '(src|href)=["'"'"']?data:' &&
  bad "the page loads other files"
sandbox=()
[ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)  # the sandbox refuses to run as root
timeout 120 chromium-headless-shell "${sandbox[@]}" --disable-gpu --disable-background-networking --no-first-run --user-data-dir="$work/chromium" --virtual-time-budget=10000 --dump-dom "file://$page" \
  >"$work/page.dom" 2>"$work/page.err" || true
grep -q "Press Up, Down, PageUp, PageDown" "$work/page.dom" ||
  bad "the page shows no title and key bar in headless Chromium: $(tail -c 300 "$work/page.err")"

# The page's build looks for no tests (its tests run in a browser against
# this machine's build), and its install is the page and its texts, no
# terminal's manual page.
grep -q 'Tests are' "$one/build-release/web.log" && bad "the page's configure speaks of tests: $(grep 'Tests are' "$one/build-release/web.log")"
cmake --install "$one/build-release/web" --prefix "$work/web-install" >/dev/null
(cd "$work/web-install" && find . -type f | LC_ALL=C sort) >"$work/web.files"
printf '%s\n' ./share/doc/quillabentrox-doc/LICENSE ./share/doc/quillabentrox-doc/NEWS.md \
  ./share/doc/quillabentrox-doc/README.md ./share/quillabentrox-doc/web/index.html >"$work/web.want"
cmp -s "$work/web.want" "$work/web.files" || { bad "the page's install holds other files:"; diff "$work/web.want" "$work/web.files" >&2 || true; }

# The source archive: no .git, and it builds, tests and names the version.
mkdir -p "$work/src"
tar -xzf "$dist/$name-src.tar.gz" -C "$work/src"
src=$work/src/$name
[ ! -e "$src/.git" ] || bad "the source archive holds .git"
if (cd "$src" && ./test.sh) >"$work/src-test.log" 2>&1; then
  says_version "the source archive's build" "$("$src/build/viewer/quillabentrox-doc" --version </dev/null)"
else
  tail -n 40 "$work/src-test.log" >&2
  bad "./test.sh fails in the unpacked source archive"
fi

if ((problems)); then
  echo "check-release: $problems problem(s)" >&2
  exit 1
fi
echo "check-release: the release of $version is reproducible and each file opens as it should"
