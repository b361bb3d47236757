#!/usr/bin/env bash
# Checks the run paths of every ELF program and shared library in a build tree: each entry must be
# an absolute folder or start with $ORIGIN. An empty or relative entry makes the loader look in
# the current folder, so that a library planted there would be loaded in place of ours.
# Usage: scripts/check-run-paths.sh [BUILD_DIR]   (default: build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build/default}
[[ -d "$build_dir" ]] || { echo "no build tree at $build_dir" >&2; exit 1; }

checked=0
bad=0
while IFS= read -r -d '' file; do
  # Programs and shared libraries only (object files and archives carry no run path).
  type=$(LC_ALL=C readelf -h "$file" 2>/dev/null | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p') || true
  [[ "$type" == EXEC || "$type" == DYN ]] || continue
  checked=$((checked + 1))
  paths=$(LC_ALL=C readelf -d "$file" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]$/\2/p')
  while IFS= read -r path; do
    [[ -n "$path" ]] || continue
    IFS=: read -r -a entries <<<"$path:"
    # The trailing ":" above keeps read from dropping an empty last entry; it adds none itself.
    for entry in "${entries[@]}"; do
      if [[ -z "$entry" || ( "$entry" != /* && "$entry" != '$ORIGIN'* && "$entry" != '${ORIGIN}'* ) ]]; then
        echo "$file: run path [$path] has the entry '$entry', read from the current folder" >&2
        bad=$((bad + 1))
        break
      fi
    done
  done <<<"$paths"
done < <(find "$build_dir" -type f \( -perm -u+x -o -name '*.so*' \) -print0)

if [[ $checked -eq 0 ]]; then
  echo "no program or library found under $build_dir" >&2
  exit 1
fi
if [[ $bad -ne 0 ]]; then
  exit 1
fi
echo "run paths: $checked programs and libraries checked, none looks in the current folder"
