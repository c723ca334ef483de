#!/usr/bin/env bash
# The layer check passes on the tree as it is and fails on each kind of
# arrow the architecture page forbids, naming the file and the include.
set -uo pipefail
rules=$1
source=$2
fail=0

if ! out=$(cmake -DTAPLAB_LAYER_ROOT="$source" -P "$rules" 2>&1); then
  echo "the tree itself breaks a line:"; echo "$out"; fail=1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# file, the include it makes, whether that is allowed
cases=(
  "mifare/a.cpp|keys/key_file.h|no"       # a feature into another
  "engines/a.cpp|app/main_view.h|no"      # into the shell
  "ui/a.cpp|readerapi/reader.h|no"        # the framework knows no reader
  "reader/core/a.cpp|readerapi/status.h|no" # the library into its façade
  "common/a.h|session/card_type.h|no"     # the bottom reaching up
  "cardrules/a.cpp|mifare/x.h|no"         # card rules into a feature
  "dump/a.cpp|engines/reader_run.h|no"    # a tool into a feature's classes
  "mifare/a.cpp|cardrules/block_rules.h|yes"
  "session/a.cpp|ui/form.h|yes"
  "dump/a.cpp|keys/key_file.h|yes"
  "engines/taplab_run.cpp|cli/reader_options.h|yes"
  "app/a.cpp|trace/trace_window.h|yes"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file include allowed <<<"$c"
  rm -rf "$work/tree"; mkdir -p "$work/tree/$(dirname "$file")"
  printf '#include "%s"\n' "$include" >"$work/tree/$file"
  out=$(cmake -DTAPLAB_LAYER_ROOT="$work/tree" -P "$rules" 2>&1); status=$?
  if [ "$allowed" = yes ] && [ $status -ne 0 ]; then
    echo "refused, though allowed: $file -> $include"; echo "$out"; fail=1
  elif [ "$allowed" = no ] && { [ $status -eq 0 ] || ! grep -q "$file: includes $include" <<<"$out"; }; then
    echo "not refused by name: $file -> $include"; echo "$out"; fail=1
  fi
done
exit $fail
