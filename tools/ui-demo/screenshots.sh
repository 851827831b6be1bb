#!/usr/bin/env bash
# Takes the demo's screenshots: one under the headless host (its own PNG),
# one of the desktop window under the sdl host on a virtual X server (Xvfb),
# before and with the About box up.
#   tools/ui-demo/screenshots.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(cd "${1:-build/dev}" && pwd)
out=${2:-.}
demo="$build/Lumivexor/ui-demo"
script_dir=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)

(cd "$out" && "$demo" --headless --script="$script_dir/demo.txt" --log="$out/demo-headless.log")
echo "headless: $out/demo-headless.png"

display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 352x440x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display SDL_AUDIODRIVER=dummy "$demo" --scale=2 --ao=null box=2000 quit=4000 &
app=$!
grab() { DISPLAY=$display ffmpeg -v error -y -f x11grab -video_size 352x440 -i "$display" -frames:v 1 "$1"; }
sleep 1.2
grab "$out/demo-sdl.png"
sleep 1.6
grab "$out/demo-sdl-box.png"
wait $app
echo "sdl: $out/demo-sdl.png $out/demo-sdl-box.png"
