# bash completion for the TAPLAB command-line tools: taplab-run, taplab-dump
# and vqrf32-emu. Installed once per tool name, so bash-completion loads it
# for whichever of the three is completed first.

_taplab_reader_option() {
    # Completes the value of a reader option ($1); false when $1 takes none we know.
    case $1 in
        --port) mapfile -t COMPREPLY < <(compgen -W "USB $(printf 'COM%d ' {1..20})" -- "$cur") ;;
        --baud) mapfile -t COMPREPLY < <(compgen -W "1200 2400 4800 9600 14400 19200 28800 38400 57600 115200" -- "$cur") ;;
        --rs485 | --address) mapfile -t COMPREPLY < <(compgen -W "$(echo {0..255})" -- "$cur") ;;
        --trace) _filedir pcapng ;;
        *) return 1 ;;
    esac
}

_taplab_run() {
    local cur prev words cword
    _init_completion || return
    _taplab_reader_option "$prev" && return
    case $prev in
        --passes) return ;;
        --junit) _filedir xml; return ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--port --baud --rs485 --trace --passes --halt --error-ceaseless --junit --help --version" -- "$cur")
        return
    fi
    _filedir
}

_taplab_dump() {
    local cur prev words cword
    _init_completion || return
    _taplab_reader_option "$prev" && return
    case $prev in
        --key) return ;;
        --key-file) _filedir key; return ;;
        --type) mapfile -t COMPREPLY < <(compgen -W "s70 fm11rf32" -- "$cur"); return ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--port --baud --rs485 --trace --key --key-file --trailers --force --type --help --version" -- "$cur")
        return
    fi
    # The command first, then image files.
    local i
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == @(read|write|convert) ]] && { _filedir '@(json|mfd|bin|eml)'; return; }
    done
    mapfile -t COMPREPLY < <(compgen -W "read write convert" -- "$cur")
}

_vqrf32_emu() {
    local cur prev words cword
    _init_completion || return
    case $prev in
        --baud | --address) _taplab_reader_option "$prev"; return ;;
        --generation) mapfile -t COMPREPLY < <(compgen -W "1 2" -- "$cur"); return ;;
        --device) _filedir; return ;;
        --tcp | --rfc2217 | --vpcd) return ;;
        --cards)
            # A comma-separated list: complete the last card.
            local done=${cur%"${cur##*,}"}
            mapfile -t COMPREPLY < <(compgen -P "$done" -W "m1 light s70 pro shc1102 des ultralight fm11rf32 fm11rf005 typeb" -- "${cur##*,}")
            compopt -o nospace 2>/dev/null # only inside a completion
            return
            ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "--pty --device --tcp --rfc2217 --baud --address --generation --cards --vpcd --help" -- "$cur")
}

complete -F _taplab_run taplab-run
complete -F _taplab_dump taplab-dump
complete -F _vqrf32_emu vqrf32-emu
