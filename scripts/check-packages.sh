#!/usr/bin/env bash
# Checks what scripts/package.sh put in dist/, in seconds and without a display:
#   the Debian package: lintian finds no error; it holds exactly the expected files; its
#   dependencies were computed from the binaries; the desktop entry and the AppStream description
#   validate and name the same application; the manual pages format cleanly and, like the bash
#   completion, know every option of lumaclip-cli --help; unpacked into a temporary folder
#   (dpkg -x) the programs find their libraries and carry no run path, lumaclip-cli and the
#   request layer need no shared C++ runtime, and lumaclip-cli resolves a page on the loopback
#   test server through the layer in the private library folder;
#   the Windows zip: the expected files, Windows line ends, the license in each program.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/ci/CMakeCache.txt)
application_id=io.github.lumaclip.Lumaclip
deb=dist/lumaclip_${version}_amd64.deb
zip=dist/lumaclip-$version-windows-x64.zip
for file in "$deb" "$zip"; do
  [[ -f $file ]] || { echo "no $file: run scripts/package.sh first" >&2; exit 1; }
done

source tests/server/start_test_server.sh
make_work_folder
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
same_lists() {  # same_lists WHAT EXPECTED ACTUAL
  [[ "$2" == "$3" ]] || fail "$1 differ:"$'\n'"$(diff <(echo "$2") <(echo "$3"))"
}

echo "-- $deb"
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"

same_lists "the package's files" "$(sort <<FILES
./usr/bin/lumaclip
./usr/bin/lumaclip-cli
./usr/lib/lumaclip/liblumaclip_wininet.so
./usr/share/applications/$application_id.desktop
./usr/share/bash-completion/completions/lumaclip-cli
./usr/share/doc/lumaclip/changelog.gz
./usr/share/doc/lumaclip/copyright
./usr/share/icons/hicolor/16x16/apps/lumaclip.png
./usr/share/icons/hicolor/24x24/apps/lumaclip.png
./usr/share/icons/hicolor/256x256/apps/lumaclip.png
./usr/share/icons/hicolor/32x32/apps/lumaclip.png
./usr/share/icons/hicolor/48x48/apps/lumaclip.png
./usr/share/icons/hicolor/64x64/apps/lumaclip.png
./usr/share/lintian/overrides/lumaclip
./usr/share/man/man1/lumaclip-cli.1.gz
./usr/share/man/man1/lumaclip.1.gz
./usr/share/metainfo/$application_id.metainfo.xml
FILES
)" "$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)"

[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libcurl4 libqt6widgets6 libstdc++6; do
  [[ $depends == *"$library "* ]] || fail "Depends lacks $library: $depends"
done

unpacked=$work/unpacked
dpkg -x "$deb" "$unpacked"
desktop-file-validate "$unpacked/usr/share/applications/$application_id.desktop" ||
  fail "desktop-file-validate"
metainfo=$unpacked/usr/share/metainfo/$application_id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$work/appstream.out" ||
  { cat "$work/appstream.out"; fail "appstreamcli validate"; }
python3 - "$metainfo" "$application_id" "$version" <<'PY' || fail "the AppStream description"
import sys, xml.etree.ElementTree as tree
component = tree.parse(sys.argv[1]).getroot()
application_id, version = sys.argv[2], sys.argv[3]
assert component.findtext("id") == application_id, component.findtext("id")
assert component.findtext("launchable") == application_id + ".desktop"
newest = component.find("releases/release").get("version")
assert newest == version, f"newest release {newest}, project version {version}"
assert component.find("screenshots/screenshot/image").text.endswith("/docs/window-linux.png")
PY
changelog_version=$(zcat "$unpacked/usr/share/doc/lumaclip/changelog.gz" | sed -n '1s/^lumaclip (\(.*\)).*/\1/p')
[[ $changelog_version == "$version" ]] ||
  fail "the changelog's newest entry is $changelog_version, the project's version $version"

for page in lumaclip lumaclip-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
    "$unpacked/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man $page: $warnings"
done

# Every option the help texts name, against the manual page and the completion.
cli=$unpacked/usr/bin/lumaclip-cli
help_options=$( { "$cli" --help; "$cli" fetch --help; } | grep -o -- '--[a-z][a-z-]*' | sort -u)
manual_options=$(zcat "$unpacked/usr/share/man/man1/lumaclip-cli.1.gz" |
  sed 's/\\-/-/g' | grep -o -- '--[a-z][a-z-]*' | sort -u)
completion=$unpacked/usr/share/bash-completion/completions/lumaclip-cli
completion_options=$(grep -o -- '--[a-z][a-z-]*' "$completion" | sort -u)
missing=$(comm -23 <(echo "$help_options") <(echo "$manual_options"))
[[ -z $missing ]] || fail "lumaclip-cli(1) does not describe: $missing"
missing=$(comm -23 <(echo "$help_options") <(echo "$completion_options"))
[[ -z $missing ]] || fail "the bash completion does not offer: $missing"

# The completion at work, as bash-completion loads it.
while IFS='|' read -r line expected; do
  got=$(bash -c 'source /usr/share/bash-completion/bash_completion
    source "$1"
    COMP_LINE=$2 COMP_POINT=${#2}
    read -r -a COMP_WORDS <<<"$2"
    [[ $2 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _lumaclip_cli lumaclip-cli
    echo "${COMPREPLY[*]}"' _ "$completion" "$line")
  [[ $got == "$expected" ]] || fail "completing '$line' gave '$got', not '$expected'"
done <<'CASES'
lumaclip-cli --ex|--extract-link --extract-links
lumaclip-cli --print-command a|aria2c
lumaclip-cli --ver|--verbose --version
lumaclip-cli f|fetch
lumaclip-cli fetch --no|--no-redirect
lumaclip-cli fetch --method P|POST
lumaclip-cli fetch --ver|--verbose
CASES

# The unpacked programs: their libraries, no run path (the library loader finds the layer in the
# private library folder; a run path would only make the dynamic loader look there for every
# library at every start), and a page resolved through the layer (the loader's own record says
# which file it loaded).
for program in lumaclip lumaclip-cli; do
  ! readelf -d "$unpacked/usr/bin/$program" | grep -q '(RUNPATH)\|(RPATH)' ||
    fail "$program has a run path: $(readelf -d "$unpacked/usr/bin/$program" | grep 'R.*PATH')"
  ! env -u LD_LIBRARY_PATH ldd "$unpacked/usr/bin/$program" | grep 'not found' ||
    fail "$program misses libraries"
done
# The C++ runtime is linked into lumaclip-cli and the layer: a run of lumaclip-cli loads none. The
# layer names libcurl and some of libcurl's own libraries (the order the loader searches them in),
# so it loads nothing that libcurl does not load itself.
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' '; }
same_lists "lumaclip-cli's libraries" "ld-linux-x86-64.so.2 libc.so.6 " \
  "$(needed "$unpacked/usr/bin/lumaclip-cli")"
layer_needs=$(needed "$unpacked/usr/lib/lumaclip/liblumaclip_wininet.so")
curl_loads=$(ldd "$(ldconfig -p | awk '/libcurl\.so\.4 .*x86-64/ {print $NF; exit}')" |
  awk '{print $1}' | sed 's|.*/||')
beyond_curl=$(comm -23 <(tr ' ' '\n' <<<"$layer_needs" | grep . | sort -u) \
  <(printf '%s\n' libcurl.so.4 $curl_loads | sort -u))
[[ $layer_needs == *"libcurl.so.4 "* && -z $beyond_curl ]] ||
  fail "the request layer's libraries are not libcurl and its own: $layer_needs"
[[ $(env -u LD_LIBRARY_PATH "$cli" --version) == "lumaclip-cli $version" ]] ||
  fail "lumaclip-cli --version"
cat >"$work/routes.json" <<'ROUTES'
{"/s/iRNBho6u/": {"status": 302, "headers": [["Location", "/share/video/7301"]]},
 "/share/video/7301": {"body": "<div class=\"player\"><img class=\"video-preview\" src=\"https://v.v.test/obj/7301/clip.jpg\"></div>"}}
ROUTES
start_test_server "$work" "$work/routes.json" 60
resolved=$(env -u LD_LIBRARY_PATH -u LUMACLIP_WININET_LIBRARY LUMACLIP_RESOLVE= LD_DEBUG=files \
  LD_DEBUG_OUTPUT="$work/loader" "$cli" "http://127.0.0.1:$test_server_port/s/iRNBho6u/")
[[ $resolved == "https://v.v.test/obj/7301/clip.mp4" ]] || fail "the loopback resolve gave '$resolved'"
grep -q "calling init: $unpacked/usr/bin/../lib/lumaclip/liblumaclip_wininet.so" "$work/loader".* ||
  fail "lumaclip-cli did not load the layer from $unpacked/usr/lib/lumaclip"

echo "-- $zip"
folder=lumaclip-$version-windows-x64
expected="$folder/LICENSE.txt
$folder/README.txt
$folder/lumaclip-cli.exe
$folder/lumaclip.exe"
same_lists "the zip's files" "$expected" \
  "$(unzip -Z1 "$zip" | grep -v '/$' | sort)"
unzip -q "$zip" -d "$work/zip"
for text in README.txt LICENSE.txt; do
  python3 -c 'import sys; t = open(sys.argv[1], "rb").read(); sys.exit(t.count(b"\n") == 0 or t.count(b"\n") != t.count(b"\r\n"))' \
    "$work/zip/$folder/$text" || fail "$text has lines not ended by CR LF"
done
grep -q "$version" "$work/zip/$folder/README.txt" || fail "README.txt does not name $version"
for program in "$work/zip/$folder"/*.exe; do
  python3 -c 'import sys; sys.exit("MIT License".encode("utf-16-le") not in open(sys.argv[1], "rb").read())' \
    "$program" || fail "$(basename "$program")'s version information names no license"
done

if ((failures > 0)); then
  echo "$failures package check(s) failed" >&2
  exit 1
fi
echo "packages: all checks passed"
