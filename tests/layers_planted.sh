#!/usr/bin/env bash
# The layer check catches an include pointing up in every form it can be written, and lets the
# allowed ones pass: each case is planted alone in a copy of the sources.
set -uo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
for folder in server appserver core widgets shell catalogue ordering account app tests; do
    cp -r "$source/$folder" "$copy/"
done

status=0
"$source/tests/layers.sh" "$copy" >/dev/null || { echo "the clean copy fails the check"; status=1; }

# file | planted line | 1 when the check must fail
while IFS='|' read -r file line fails; do
    cp "$copy/$file" "$copy/$file.orig"
    echo "$line" >>"$copy/$file"
    "$source/tests/layers.sh" "$copy" >/dev/null
    caught=$?
    mv "$copy/$file.orig" "$copy/$file"
    if [[ $caught -ne $fails ]]; then
        echo "$file: $line: expected check status $fails, got $caught"
        status=1
    fi
done <<'CASES'
ordering/basket.cpp|#include "account/ordertotals.h"|1
ordering/basket.cpp|#include <account/ordertotals.h>|1
ordering/basket.cpp|#include "../account/ordertotals.h"|1
ordering/basket.cpp|#  include "account/ordertotals.h"|1
ordering/basket.cpp|#include "catalogue/stocklistpage.h"|1
ordering/basket.cpp|#include "catalogue/stockdetaildialog.h"|0
ordering/basket.cpp|#include "../catalogue/stockdetaildialog.h"|0
ordering/basket.cpp|#include "shell/servercall.h"|0
shell/servercall.cpp|#include "support/faultproxy.h"|1
shell/servercall.cpp|#include "../tests/support/faultproxy.h"|1
shell/servercall.cpp|#include <tests/support/faultproxy.h>|1
server/json.cpp|#include "appserver/methodrouter.h"|1
appserver/main.cpp|#include "shell/servercall.h"|1
appserver/main.cpp|#include <QString>|0
widgets/datagrid.cpp|#include "../shell/pagehost.h"|1
CASES
[ $status -eq 0 ] && echo "every planted include is judged as it should be"
exit $status
