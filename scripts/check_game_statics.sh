#!/usr/bin/env bash
# Game code keeps every piece of game state in guest memory: a game library may define no
# writable host data. Lists the objects each library given defines in writable sections
# (.data, .bss; read-only-after-relocation data is fine) and fails when there are any besides
# the registration records the layer's declarations make (`*_registrar`, `*_data_`, `*_alias_`,
# `*_decl_`, `*_reached_`, `game_detail::reached<...>` and their initialisation guards), the
# compiler's own personality reference and the sanitizers' data (clang's AddressSanitizer keeps
# the table of a library's globals it watches in one unnamed array, `__unnamed_N`).
set -euo pipefail
status=0
for lib in "$@"; do
  found=$(objdump -tC "$lib" | awk '$0 ~ / O / {print}' \
    | grep -E ' O \.(data|bss)' | grep -vE ' O \.data\.rel\.ro' \
    | grep -vE '(_registrar|_data_|_alias_|_decl_|_reached_)$|game_detail::reached<[^>]*>$|DW\.ref\.__gxx_personality_v0|__ioinit|asan|ubsan|^[0-9a-f]+ l +O \.data\s+[0-9a-f]+ __unnamed_[0-9]+$' || true)
  if [ -n "$found" ]; then
    echo "[game] host statics in $(basename "$lib") (game state belongs in guest memory):"
    echo "$found"
    status=1
  fi
done
exit $status
