#!/usr/bin/env bash
# scripts/check_includes.py holds the tree to the house map: on the tree's folders (no files)
# beside the real map, each planted include is refused or allowed as the map's rules say, a file
# no rule covers and a folder with no row in the map's table are named, a row naming a missing
# folder is refused, and so are rules that form a cycle.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
fail=0

# file | the header it includes | expected exit status | what the output must say
cases=(
  "runtime/host/window.cpp|runtime/media/audio.h|1|runtime/host -> runtime/media"
  "runtime/net/pdp.cpp|runtime/host/settings.h|1|runtime/net -> runtime/host"
  "runtime/host/ctrl.cpp|runtime/shell/input_poll.h|1|runtime/host -> runtime/shell"
  "runtime/ge/vulkan/gegpu_present.cpp|runtime/shell/present_vk.h|1|runtime/ge/vulkan -> runtime/shell"
  "game/patches/qol_input.cpp|runtime/shell/input_poll.h|1|game/patches -> runtime/shell"
  "runtime/shell/present.cpp|runtime/mods/param_editor.h|0|every include follows"
  "runtime/ge/frontend/ge_prim.cpp|runtime/ge/raster/ge_raster.h|1|runtime/ge/frontend -> runtime/ge/raster"
  "runtime/core/kernel.cpp|tests/support/test_machine.h|1|runtime/core -> tests/support"
  "game/units/unit.cpp|runtime/ge/frontend/ge_state.h|1|game/* -> runtime/ge/frontend"
  "game/units/unit.cpp|game/patches/hook.h|1|game/* -> game/patches"
  "game/units/unit.cpp|runtime/platform/switches.h|1|game/* -> runtime/platform"
  "runtime/newarea/thing.cpp|runtime/core/types.h|1|runtime/newarea/thing.cpp"
  "game/units/unit.cpp|game/world/world.h|0|every include follows"
  "game/patches/framerate.cpp|runtime/ge/display/display_service.h|0|every include follows"
  "runtime/mods/lua.cpp|runtime/ge/vulkan/gegpu.h|0|every include follows"
  "runtime/ge/raster/ge_raster_bench.cpp|runtime/media/audio.h|0|every include follows"
  "app/wiring.cpp|game/patches/hook.h|0|every include follows"
  "game/newsub/thing.cpp|runtime/core/types.h|1|game/newsub has no row"
)
# The tree's folders, empty, beside the real map.
skeleton() {
  rm -rf "${tree:?}"/* && mkdir -p "$tree/docs"
  cp "$root/docs/architecture.md" "$tree/docs/"
  (cd "$root" && find runtime game app tools tests -type d -not -path '*/build*') | (cd "$tree" && xargs mkdir -p)
}
out=
for c in "${cases[@]}"; do
  IFS='|' read -r file header expected says <<<"$c"
  skeleton
  mkdir -p "$tree/$(dirname "$file")"
  printf '#include "%s"\n' "$header" > "$tree/$file"
  said=$(python3 "$root/scripts/check_includes.py" "$tree" 2>&1)
  status=$?
  out+="$file includes $header: status $status
$said
"
  [ "$status" -eq "$expected" ] || { echo "$file including $header: status $status, not $expected"; fail=1; }
  grep -qF -- "$says" <<<"$said" || { echo "$file including $header: the output does not say \"$says\""; fail=1; }
done

# A row that names a folder the tree does not have.
skeleton
rm -rf "$tree/tests/game/world"
said=$(python3 "$root/scripts/check_includes.py" "$tree" 2>&1)
status=$?
out+="tests/game/world missing: status $status
$said
"
[ "$status" -eq 1 ] && grep -q 'names tests/game/world' <<<"$said" || { echo "a row naming a missing folder: status $status"; fail=1; }

# Rules that form a cycle are refused before any file is read.
rm -rf "$tree"/* && mkdir -p "$tree/docs"
printf 'The include order, as this check reads it:\n\n```text\nruntime/core: runtime/host\nruntime/host: runtime/core\n```\n' > "$tree/docs/architecture.md"
said=$(python3 "$root/scripts/check_includes.py" "$tree" 2>&1)
status=$?
out+="cyclic rules: status $status
$said
"
[ "$status" -eq 1 ] && grep -q 'cycle' <<<"$said" || { echo "rules with a cycle: status $status"; fail=1; }

if [ "$fail" -ne 0 ]; then
  printf '%s' "$out"
  exit 1
fi
echo "check_includes.py refused and allowed every planted edge as the map says"
