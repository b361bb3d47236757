#!/usr/bin/env bash
# The core (text/, web/, app/) must include no platform header: the platform meets it only
# through the request operations table and the window toolkit table.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='#\s*include\s*[<"](windows\.h|winsock|wininet\.h|curl/|Q[A-Za-z]+|qt|unistd\.h|dlfcn\.h|sys/|pthread\.h|X11/)'
if grep -rEn "$pattern" text web app; then
  echo "platform header included in the core (above)"; exit 1
fi
echo "core includes no platform header"

# lumaclip-cli meets the network only through the core's request interface (the request routine
# and the watched requests of web/observed_request.h): it includes none of the request machinery,
# calls no bound operation, and follows, resolves or parses nothing of HTTP itself.
internal='#\s*include\s*"web/(wininet_operations|web_exchange|request_watch|scoped_internet_handle|request_headers)\.h"'
calls='\bCall(Internet|Http)[A-Za-z]+\('
own='RemoveDotSegments|ResolveAddress|"HTTP/1\.|"Location"|IsRedirect|kMaxRedirects|StatusLine\('
if grep -rEn "$internal|$calls|$own" cli; then
  echo "lumaclip-cli reaches past the core's request interface (above)"; exit 1
fi
echo "lumaclip-cli uses only the core's request interface"
