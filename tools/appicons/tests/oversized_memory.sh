#!/usr/bin/env bash
# twcreateappicons <tool> <image>: a small PNG whose header claims 16384 x 16384 pixels is
# refused without taking the memory such an image would need (under 50 MB resident).
set -euo pipefail
tool=$1 image=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
/usr/bin/time -v -o "$out/time" "$tool" android icon "$image" "$out" >"$out/output" 2>&1 || status=$?
if [[ $status -ne 1 || "$(cat "$out/output")" != "Can't load image file: $image" ]]; then
  echo "expected a refusal with exit 1, got exit $status:"
  cat "$out/output" "$out/time"
  exit 1
fi
rss=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$out/time")
echo "maximum resident set size: $rss kB"
((rss < 50 * 1024))
