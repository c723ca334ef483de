#!/usr/bin/env bash
# Sources the tools' bash completion with bash-completion's helpers and checks
# what a few command lines complete to, and that each tool's options complete
# exactly as its --help lists them.
#   completion_test.bash COMPLETION-FILE TAPLAB-RUN TAPLAB-DUMP VQRF32-EMU
source /usr/share/bash-completion/bash_completion || exit 1
source "$1" || exit 1
here=$(dirname "$0")

failures=0

# complete WORD... : the completions of the last word, one a line.
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    local function
    function=$(complete -p "$1" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {
    local wanted=$1
    shift
    local got
    got=$(complete_words "$@" | tr '\n' ' ')
    if [ "$got" != "$wanted" ]; then
        echo "completing '$*': got '$got', wanted '$wanted'" >&2
        failures=$((failures + 1))
    fi
}

expect "convert read write " taplab-dump ""
expect "--port " taplab-dump read --po
expect "fm11rf32 s70 " taplab-dump convert --type ""
expect "9600 " taplab-run --baud 96
expect "COM1 COM10 COM11 COM12 COM13 COM14 COM15 COM16 COM17 COM18 COM19 " taplab-run --port COM1
expect "--error-ceaseless " taplab-run --err
expect "m1,s70 " vqrf32-emu --cards m1,s7
expect "--rfc2217 " vqrf32-emu --rf
expect "25 250 251 252 253 254 " taplab-run --rs485 25
expect "--give-up-after " taplab-run --gi
expect "--metrics " taplab-run --me
expect "--progress " taplab-dump read --pro
expect "1 2 " vqrf32-emu --generation ""

# Every option of each tool, and no other.
for tool in "$2" "$3" "$4"; do
    name=$(basename "$tool")
    help=$("$here/../../scripts/tool-options" "$tool" | tr ' ' '\n' | sort | tr '\n' ' ')
    [ -n "$help" ] || { echo "no options in $name --help" >&2; failures=$((failures + 1)); }
    if [ "$name" = taplab-dump ]; then
        expect "$help" "$name" read --
    else
        expect "$help" "$name" --
    fi
done

[ "$failures" -eq 0 ] && echo "completion_test: ok"
exit "$failures"
