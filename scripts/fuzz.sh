#!/usr/bin/env bash
# Fuzzes one target for a while: bash scripts/fuzz.sh NAME SECONDS builds tests/fuzz/fuzz_NAME.cpp with
# clang as a libFuzzer program (with AddressSanitizer and UndefinedBehaviorSanitizer) and runs it for
# SECONDS, starting from tests/fuzz/corpus/NAME/. New inputs it finds go to build/fuzz/corpus/NAME/ (copy
# the ones worth keeping into the seed corpus), a crashing input to build/fuzz/crash-*.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ $# -ne 2 ] || [ ! -d "$ROOT/tests/fuzz/corpus/$1" ] || ! [[ $2 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 NAME SECONDS, NAME one of: $(cd "$ROOT/tests/fuzz/corpus" && echo *)" >&2
  exit 2
fi
name=$1
seconds=$2
kv_install_packages

fuzz="$ROOT/build/fuzz"
kv_configure_fuzzers "$fuzz" "-g1 -O1"
cmake --build "$fuzz" -j "$(kv_jobs)" --target "fuzz_$name"
kv_run_fuzzer "$fuzz" "$name" -max_total_time="$seconds"
