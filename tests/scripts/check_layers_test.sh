#!/usr/bin/env bash
# Plants one breach of the layer rules at a time in a copy of include/, src/, tools/ and examples/ and
# expects scripts/check-layers.py to fail naming the file that holds it; the lines that keep
# the rules must pass, and so must the tree as it is.
set -euo pipefail
project=$(cd "$(dirname "$0")/../.." && pwd)
check="$project/scripts/check-layers.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# case | file the line is appended to (made if missing) | the line | expected exit | what the report names
CASES=(
    "a ../ include of the model in the library|src/library/Random.cpp|#include \"../model/HalvoUnit.h\"|1|src/library/Random.cpp"
    "a higher layer by its plain path|src/collections/RunSummary.cpp|#include \"views/TableForm.h\"|1|src/collections/RunSummary.cpp"
    "a higher layer in angle brackets|src/kernel/Trace.cpp|#include <orvek/library/Library.h>|1|src/kernel/Trace.cpp"
    "a higher layer through two ../|src/kernel/Trace.cpp|#include \"../../src/desktop/SettingsPanel.h\"|1|src/kernel/Trace.cpp"
    "a Qt header in the core|src/link/ModelLink.cpp|#include <QString>|1|src/link/ModelLink.cpp"
    "src/ includes a tool by its folder|src/link/MessageLog.cpp|#include \"orvek-server/Coordinator.h\"|1|src/link/MessageLog.cpp"
    "src/ includes an example by ../|src/model/HalvoUnit.cpp|#include \"../../examples/mmc/MmcModel.h\"|1|src/model/HalvoUnit.cpp"
    "src/ includes a test's header|src/library/Random.cpp|#include \"../../tests/support/ScriptedElement.h\"|1|src/library/Random.cpp"
    "a folder of src/ the order does not name|src/extras/Extra.h|#pragma once|1|src/extras"
    "a layer linking a layer above|src/library/CMakeLists.txt|target_link_libraries(orvek_library PUBLIC orvek_views)|1|src/library/CMakeLists.txt"
    "a link with no include behind it|src/link/CMakeLists.txt|target_link_libraries(orvek_link PUBLIC orvek_collections)|1|src/link/CMakeLists.txt"
    "a tool includes a layer it does not link|tools/orvek-server/Coordinator.cpp|#include <orvek/desktop/OrvekForm.h>|1|tools/orvek-server/Coordinator.cpp"
    "an example's program includes a layer only its other program links|examples/mmc/MmcBatch.cpp|#include <orvek/desktop/DesktopProgram.h>|1|examples/mmc/MmcBatch.cpp"
    "a public header includes an internal one|include/orvek/library/Random.h|#include \"kernel/KernelState.h\"|1|include/orvek/library/Random.h"
    "a public header includes one by ../|include/orvek/library/Random.h|#include \"../../../src/library/RegistryState.h\"|1|include/orvek/library/Random.h"
    "a public header includes Boost|include/orvek/kernel/Kernel.h|#include <boost/context/fiber.hpp>|1|include/orvek/kernel/Kernel.h"
    "a public header of a higher layer|include/orvek/kernel/Host.h|#include <orvek/library/Library.h>|1|include/orvek/kernel/Host.h"
    "a public header includes a public one below|include/orvek/library/Random.h|#include <orvek/kernel/Host.h>|0|"
    "a lower layer by ../|src/library/Random.cpp|#include \"../kernel/ModelError.h\"|0|"
    "a header of the same folder by its name|src/library/Random.cpp|#include \"RegistryState.h\"|0|"
    "a Qt header in a window layer|src/views/Views.cpp|#include <QString>|0|"
    "an example's desktop program includes the desktop|examples/mmc/MmcMain.cpp|#include <orvek/desktop/OrvekForm.h>|0|"
)

failed=0
run_case() { # name, file, line, expected exit, expected name
    rm -rf "$work/tree" && mkdir "$work/tree"
    cp -R "$project/include" "$project/src" "$project/tools" "$project/examples" "$work/tree/"
    if [ -n "$2" ]; then
        mkdir -p "$(dirname "$work/tree/$2")"
        printf '%s\n' "$3" >>"$work/tree/$2"
    fi
    local status=0
    "$check" "$work/tree" >"$work/out" 2>&1 || status=$?
    if [ "$status" -ne "$4" ]; then
        echo "FAIL: $1: exit $status, expected $4"; cat "$work/out"; failed=1
    elif [ -n "$5" ] && ! grep -q "check-layers: $5[:]" "$work/out"; then
        echo "FAIL: $1: the report does not name $5"; cat "$work/out"; failed=1
    elif [ "$4" -eq 0 ] && [ -s "$work/out" ]; then
        echo "FAIL: $1: passed, but not silently"; cat "$work/out"; failed=1
    else
        echo "ok: $1"
    fi
}

run_case "the tree as it is" "" "" 0 ""
for entry in "${CASES[@]}"; do
    IFS='|' read -r name file line status named <<<"$entry"
    run_case "$name" "$file" "$line" "$status" "$named"
done
exit "$failed"
