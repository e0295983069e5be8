#!/usr/bin/env bash
# orvexctl's bash completion as bash runs it: commands, options by command,
# the players of start and stop, and the station names of the box named
# before, taken from `orvexctl stations` (here a stand-in that prints a
# hostile name beside plain ones) and never expanded by the shell.
set -uo pipefail
completion=${1:?the completion file}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/orvexctl" <<'STANDIN'
#!/usr/bin/env bash
# Asked for the stations of "Kids Room" only.
[[ $* == "--timeout 3 stations Kids Room" ]] || exit 3
printf '1\tJazz24\thttp://s/1\n2\tJazz Radio\thttp://s/2\n3\t$(touch %s/expanded)\thttp://s/3\n4\tKEXP\thttp://s/4\n' "$WORK"
STANDIN
chmod +x "$work/bin/orvexctl"
export PATH="$work/bin:$PATH" WORK="$work"

# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion"

failures=0
# Tab at the end of the words given, as bash hands them over: each word as
# typed, quotes included; the last one is the word being completed.
complete_words() {
    COMP_WORDS=("$@")
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _orvexctl orvexctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' '
}
# expect WANT WORD...: Tab after the words offers WANT (sorted, spaced).
expect() {
    local want=$1 got
    shift
    got=$(complete_words "$@")
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$*' offers '$got', not '$want'"
        failures=$((failures + 1))
    else
        echo "ok: '$*' -> '$got'"
    fi
}

expect "dlna-volume list restart shutdown start station stations status stop volume" orvexctl ""
expect "start station stations status stop" orvexctl st
expect "volume" orvexctl --timeout 5 vo
expect "--help --json --timeout --version" orvexctl --
expect "--help --json --timeout --version --yes" orvexctl restart kitchen --
expect "--dlna --help --json --timeout --version" orvexctl station kitchen 3 --
expect "dlna orvex" orvexctl start ""
expect "orvex" orvexctl stop o
expect "" orvexctl start orvex ""
expect 'Jazz24 Jazz\ Radio' orvexctl station "'Kids Room'" Ja
expect "KEXP" orvexctl station "'Kids Room'" K
expect '\$\(touch\ '"$(printf '%q' "$work")"'/expanded\)' orvexctl station "'Kids Room'" '\$'
expect "" orvexctl station Nobody J
if [[ -e $work/expanded ]]; then
    echo "FAIL: a station name was run by the shell"
    failures=$((failures + 1))
fi
((failures == 0)) && echo "completion: all cases hold"
exit $((failures > 0))
