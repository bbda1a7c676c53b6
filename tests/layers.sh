#!/usr/bin/env bash
# Fails when a file includes a folder above its own layer. The client's layers, lowest first:
# server, core, widgets, shell, catalogue, ordering, account, app; the reference server stands on server
# alone. The one page-to-page include: ordering edits a line through catalogue's stock detail
# dialog.
set -uo pipefail
cd "$(dirname "$0")/.."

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
ours=" ${!below[*]} "
status=0
for layer in "${!below[@]}"; do
    allowed=" ${below[$layer]} "
    while IFS= read -r hit; do
        target=${hit#*#include \"}
        target=${target%%/*}
        [[ $ours == *" $target "* ]] || continue
        if [[ $allowed != *" $target "* ]]; then
            echo "$hit: $layer may not include $target"
            status=1
        fi
    done < <(grep -rn --include='*.h' --include='*.cpp' '^#include "[a-z]*/' "$layer")
done
while IFS= read -r hit; do
    echo "$hit: ordering takes only the stock detail dialog from catalogue"
    status=1
done < <(grep -rn --include='*.h' --include='*.cpp' '^#include "catalogue/' ordering |
         grep -v '"catalogue/stockdetaildialog.h"')
[ $status -eq 0 ] && echo "no include points up the layers"
exit $status
