#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a scratch
# root and uses what it installed: the program on the sample dictionary, the
# man page, the completions of the three shells and the service unit.
# Usage: install_test.sh <cpack> <build dir> <version> <expect download module: 0|1>
set -euo pipefail

cpack=$1 build=$2 version=$3 expect_module=$4
sample=$build/sample
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_eq() { # name expected actual
  [[ $2 == "$3" ]] || fail "$1: expected [$2], got [$3]"
}
expect_has() { # name needle haystack
  [[ $3 == *"$2"* ]] || fail "$1: [$2] not in [$3]"
}

# The package: built by CPack, dependencies computed by dpkg-shlibdeps.
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  exit 1
fi
deb=$(echo "$scratch"/pkg/quillix_*.deb)
[[ -f $deb ]] || { ls -R "$scratch/pkg" >&2; exit 1; }
expect_eq "package version" "$version" "$(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
expect_has "depends on libc" "libc6" "$depends"
expect_eq "recommends the language data and line editing" "hunspell-ko, hunspell-en-us, wordnet-base, libedit2" \
  "$(dpkg-deb -f "$deb" Recommends)"
# SQLite, RE2, utf8proc, inih and hunspell are linked into the program.
for lib in libsqlite3 libre2 libutf8proc libinih libhunspell; do
  [[ $depends != *"$lib"* ]] || fail "depends on $lib: $depends"
done

root=$scratch/root
dpkg -x "$deb" "$root"
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/quillix ./usr/share/man/man1/quillix.1.gz \
  ./usr/share/bash-completion/completions/quillix ./usr/share/zsh/vendor-completions/_quillix \
  ./usr/share/fish/vendor_completions.d/quillix.fish ./usr/lib/systemd/system/quillix.service \
  ./var/lib/quillix/; do
  expect_has "package holds $path" " $path" "$contents"
done
if [[ $expect_module == 1 ]]; then
  expect_has "package holds the download module" " ./usr/lib/quillix/quillix-download.so" "$contents"
fi

# The installed program on the sample dictionary.
quillix=$root/usr/bin/quillix
# It loads nothing at start beyond the C library (the C++ runtime is linked in).
needed=$(readelf -d "$quillix" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | grep -v '^ld-' | sort | tr '\n' ' ')
expect_eq "program's shared libraries" "libc.so.6 libm.so.6 " "$needed"
expect_eq "version" "quillix $version" "$("$quillix" version)"
expect_eq "groups" $'en-ko\nko-en' "$("$quillix" --db "$sample" --output plain groups)"
if [[ $expect_module == 1 ]]; then
  # download finds its module under the scratch root and gets as far as the network.
  download=$("$quillix" download --release-api http://127.0.0.1:9/ --list 2>&1) && fail "download succeeded"
  expect_has "download loads its module" "error: fetch latest release:" "$download"
fi
lookup=(--group en-ko --output json exact --term dictionary)
expect_eq "lookup" "$("$build/quillix" --db "$sample" "${lookup[@]}")" "$("$quillix" --db "$sample" "${lookup[@]}")"
expect_has "lookup finds the word" '"headword": "dictionary"' "$("$quillix" --db "$sample" "${lookup[@]}")"

# The man page renders without a warning, in any locale.
page=$root/usr/share/man/man1/quillix.1.gz
expect_eq "groff warnings" "" "$(zcat "$page" | groff -ww -z -man 2>&1)"
man_out=$(LC_ALL=C MANWIDTH=80 MANPAGER=cat man -l "$page" 2>"$scratch/man.err")
expect_eq "man warnings" "" "$(cat "$scratch/man.err")"
for section in NAME SYNOPSIS COMMANDS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "quillix $version"; do
  expect_has "man page section" "$section" "$man_out"
done

# The bash completion: registered, and answering from the installed program.
bash_completion=$root/usr/share/bash-completion/completions/quillix
expect_eq "complete -p" "complete -F _quillix quillix" \
  "$(bash --norc --noprofile -c "source '$bash_completion'; complete -p quillix")"
complete_bash() { # words...; the last one is being completed
  bash --norc --noprofile -c 'source "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quillix
    printf "%s\n" "${COMPREPLY[@]}"' "$bash_completion" "$@"
}
expect_eq "bash: command words" "exact" "$(complete_bash quillix ex)"
expect_eq "bash: output modes" "json" "$(complete_bash quillix --output = j)"
expect_eq "bash: command options" "--fast" "$(complete_bash quillix --limit 3 meaning --f)"
expect_eq "bash: import options" "--force" "$(complete_bash quillix import --fo)"
expect_eq "bash: suggest" "suggest" "$(complete_bash quillix sug)"
expect_eq "bash: suggest options" "--term" "$(complete_bash quillix suggest --te)"
expect_eq "bash: global options" $'--group' "$(complete_bash quillix --db x --gr)"
expect_eq "bash: groups" $'en-ko\nko-en' "$(complete_bash "$quillix" --db "$sample" --group '')"
expect_eq "bash: groups, --db=" "ko-en" "$(complete_bash "$quillix" --db = "$sample" --group k)"
expect_eq "bash: groups of a missing dictionary" "" "$(complete_bash "$quillix" --db /nowhere --group '')"

# zsh reads its completion; fish answers from the installed program.
zsh -n "$root/usr/share/zsh/vendor-completions/_quillix" || fail "zsh completion does not parse"
fish_completion=$root/usr/share/fish/vendor_completions.d/quillix.fish
complete_fish() {
  fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$fish_completion" "$1" | cut -f1
}
expect_eq "fish: output modes" "json" "$(complete_fish 'quillix --output j')"
expect_eq "fish: import options" "--force" "$(complete_fish 'quillix import --fo')"
expect_eq "fish: suggest options" "--term" "$(complete_fish 'quillix suggest --te')"
expect_eq "fish: groups" $'en-ko\nko-en' "$(complete_fish "$quillix --db $sample --group ")"

# The service unit runs the installed program on /var/lib/quillix, sandboxed.
unit=$(cat "$root/usr/lib/systemd/system/quillix.service")
for line in "ExecStart=/usr/bin/quillix --db /var/lib/quillix serve" DynamicUser=yes NoNewPrivileges=yes \
  ProtectSystem=strict PrivateTmp=yes; do
  expect_has "unit" "$line" "$unit"
done

# systemd accepts every line of it (the program path made the scratch one).
sed "s|/usr/bin/quillix|$quillix|g" "$root/usr/lib/systemd/system/quillix.service" >"$scratch/quillix.service"
verify=$(MANPATH=$root/usr/share/man systemd-analyze verify "$scratch/quillix.service" 2>&1) || fail "unit: $verify"
expect_eq "systemd-analyze verify" "" "$verify"

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package: all checks passed ($(basename "$deb"), Depends: $depends)"
