#!/usr/bin/env bash
# Fuzzes one target for a while (clang's libFuzzer; the fuzz preset):
#   scripts/fuzz.sh fuzz_device_library [SECONDS]
# The committed corpus (tests/fuzz/corpus/TARGET/) is only read, as the seed: new inputs go
# to build/fuzz/corpus/TARGET/, crashes to build/fuzz/findings/TARGET/. A crash, once mended,
# is kept as a regression by copying its file into the committed corpus folder.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}
seconds=${2:-600}
seed=tests/fuzz/corpus/$target
[ -d "$seed" ] || { echo "no such target: $target (see tests/fuzz/corpus/)" >&2; exit 2; }
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2 --target "$target"
scratch=build/fuzz/corpus/$target
findings=build/fuzz/findings/$target
mkdir -p "$scratch" "$findings"
# libFuzzer writes into the first folder only; the others are read.
"build/fuzz/tests/fuzz/$target" -max_total_time="$seconds" -artifact_prefix="$findings/" \
    "$scratch" "$seed"
