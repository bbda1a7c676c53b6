#!/usr/bin/env bash
# Fails when a file includes a folder above its own layer, in any include form: "x/y.h", <x/y.h>,
# a path relative to the file ("../x/y.h"), or a file of the tests. The client's layers, lowest
# first: server, core, widgets, shell, catalogue, ordering, account, app; the reference server
# stands on server alone. The one page-to-page include: ordering edits a line through
# catalogue's stock detail dialog. Takes the source folder to check (default: this checkout).
set -uo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root" || exit 2

declare -A below=(
    [server]="server"
    [appserver]="server appserver"
    [core]="server core"
    [widgets]="server core widgets"
    [shell]="server core widgets shell"
    [catalogue]="server core widgets shell catalogue"
    [ordering]="server core widgets shell catalogue ordering"
    [account]="server core widgets shell catalogue ordering account"
    [app]="server core widgets shell catalogue ordering account app"
)
ours=" ${!below[*]} tests bench fuzz "
status=0

# Sets `target` to the folder an include names, or to nothing for a header outside the
# project's folders.
find_target() {
    local file=$1 name=$2
    target=
    if [[ $name == ./* || $name == ../* ]]; then
        name=$(realpath -m --relative-to=. "${file%/*}/$name")
    elif [[ $name != */* ]]; then
        # A bare name is the file's neighbour when there is one; else a header found along the
        # include path, which names no folder.
        [[ -e "${file%/*}/$name" ]] || return 0
        name="${file%/*}/$name"
    fi
    local folder=${name%%/*}
    [[ $folder == support ]] && folder=tests # the tests' own include path
    [[ $ours == *" $folder "* ]] && target=$folder
    return 0
}

for layer in "${!below[@]}"; do
    allowed=" ${below[$layer]} "
    while IFS= read -r hit; do
        file=${hit%%:*}
        [[ $hit =~ include[[:space:]]*[\<\"]([^\>\"]+) ]] || continue
        name=${BASH_REMATCH[1]}
        find_target "$file" "$name"
        [[ -n $target ]] || continue
        if [[ $allowed != *" $target "* ]]; then
            echo "${hit%%#*}: $layer may not include $target ($name)"
            status=1
        elif [[ $layer == ordering && $target == catalogue && $name != */stockdetaildialog.h ]]; then
            echo "${hit%%#*}: ordering takes only the stock detail dialog from catalogue ($name)"
            status=1
        fi
    done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$layer")
done
[ $status -eq 0 ] && echo "no include points up the layers"
exit $status
