# bash completion for quillix                              -*- shell-script -*-
# Command words, global and per-command options, --output values, --db,
# --config and --out paths, the input files of import, and --group values asked of the program for the
# dictionaries that the command line so far (--db, --config) or the
# environment names. Needs nothing from the bash-completion package.

_quillix_commands="groups download exact prefix meaning serve mcp help version import suggest gloss interactive"
_quillix_global_options="--config --db --group --limit --timeout --output --source-prefix"
_quillix_modes="rich plain md json xml"

# The options of a command word.
_quillix_command_options() {
  case $1 in
    groups) echo "--output" ;;
    exact | prefix | suggest) echo "--term --limit --output" ;;
    gloss) echo "--text --output" ;;
    interactive) echo "--output" ;;
    meaning) echo "--query --limit --fast --ranking --output" ;;
    serve) echo "--host --port" ;;
    mcp) echo "--name --version" ;;
    download) echo "--list --name --out --extract --release-api" ;;
    import) echo "--out --group --source --license --force" ;;
  esac
}

# Whether an option (one or two hyphens) takes no value: the on/off options.
_quillix_is_switch() {
  case ${1#-} in
    -fast | -ranking | -list | -extract | -force | fast | ranking | list | extract | force) return 0 ;;
  esac
  return 1
}

# A word as the program will see it: ~/ expanded, one pair of quotes removed.
_quillix_unquote() {
  local w=$1
  case $w in
    \'*\' | \"*\") w=${w:1:${#w}-2} ;;
  esac
  [[ $w == "~/"* ]] && w=$HOME/${w:2}
  printf '%s' "$w"
}

# The dictionary groups, asked of the program with the --db and --config
# options given so far; quick and silent when anything fails.
_quillix_groups() {
  local program
  program=$(_quillix_unquote "$1")
  shift
  local -a run=()
  command -v timeout >/dev/null 2>&1 && run=(timeout 3)
  "${run[@]}" "$program" "$@" --timeout 2 --output plain groups 2>/dev/null
}

_quillix() {
  local cword=$COMP_CWORD cur=${COMP_WORDS[COMP_CWORD]} option=""
  # bash splits --name=value at "=": complete the value after it.
  if [[ $cur == "=" ]]; then
    cur="" option=${COMP_WORDS[cword - 1]}
  elif ((cword >= 2)) && [[ ${COMP_WORDS[cword - 1]} == "=" ]]; then
    option=${COMP_WORDS[cword - 2]}
  elif ((cword >= 1)) && [[ ${COMP_WORDS[cword - 1]} == -* ]] && ! _quillix_is_switch "${COMP_WORDS[cword - 1]}"; then
    option=${COMP_WORDS[cword - 1]}
    [[ $option == "--" ]] && option=""
  fi

  # Walk the global options up to the command word; keep --db and --config.
  local i=1 w command="" end=$cword
  [[ $cur == "" && ${COMP_WORDS[cword]} == "=" ]] && end=$((cword - 1))
  local -a where=()
  while ((i < end)); do
    w=${COMP_WORDS[i]}
    if [[ $w == "--" ]]; then
      ((i + 1 < end)) && command=${COMP_WORDS[i + 1]}
      break
    elif [[ $w != -* ]]; then
      command=$w
      break
    fi
    local value="" next=$((i + 1))
    if [[ ${COMP_WORDS[i + 1]} == "=" ]]; then
      value=${COMP_WORDS[i + 2]} next=$((i + 3))
    elif ! _quillix_is_switch "$w"; then
      value=${COMP_WORDS[i + 1]} next=$((i + 2))
    fi
    if ((next <= end)); then
      case $w in
        --db | -db | --config | -config) where+=("$w=$(_quillix_unquote "$value")") ;;
      esac
    fi
    i=$next
  done

  COMPREPLY=()
  if [[ -n $option ]]; then
    case ${option#-} in
      -output | output) COMPREPLY=($(compgen -W "$_quillix_modes" -- "$cur")) ;;
      -group | group)
        [[ -z $command ]] && COMPREPLY=($(compgen -W "$(_quillix_groups "${COMP_WORDS[0]}" "${where[@]}")" -- "$cur"))
        ;;
      -db | db | -config | config)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
        ;;
      -out | out)
        compopt -o filenames 2>/dev/null
        if [[ $command == import ]]; then
          COMPREPLY=($(compgen -f -- "$cur"))
        else
          COMPREPLY=($(compgen -d -- "$cur"))
        fi
        ;;
    esac
    return 0
  fi
  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "$_quillix_global_options" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "$_quillix_commands" -- "$cur"))
    fi
  elif [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_quillix_command_options "$command")" -- "$cur"))
  elif [[ $command == import ]]; then
    # The dictionaries to import: StarDict .ifo, dictd .index, word lists.
    compopt -o filenames 2>/dev/null
    local f
    while IFS= read -r f; do
      case $f in
        *.ifo | *.index | *.tsv | *.tab | *.gz) COMPREPLY+=("$f") ;;
        *) [[ -d $f ]] && COMPREPLY+=("$f") ;;
      esac
    done < <(compgen -f -- "$cur")
  fi
  return 0
}

complete -F _quillix quillix
