#!/usr/bin/env bash
# Checks the layers of src/: a folder includes only itself and the folders listed before it
# in LAYERS, and the Qt-free core includes no Qt header. Prints every include that breaks
# the rule and exits with 1; silent and 0 when the tree keeps it.
set -euo pipefail
cd "$(dirname "$0")/.."

LAYERS=(kernel library collections animation link experiments views figures desktop model)
CORE=(kernel library collections animation link experiments) # plain C++, no Qt
INCLUDE='^[[:space:]]*#[[:space:]]*include[[:space:]]*'

failed=0
fail() {
    echo "check-layers: $1" >&2
    failed=1
}

# A folder the order does not name cannot be checked: it has to be placed first.
for dir in src/*/; do
    folder=$(basename "$dir")
    [[ " ${LAYERS[*]} " == *" $folder "* ]] ||
        fail "src/$folder is not in the layer order of scripts/check-layers.sh (${LAYERS[*]}); add it there"
done

for ((i = 0; i < ${#LAYERS[@]}; i++)); do
    folder=${LAYERS[i]}
    [ -d "src/$folder" ] || continue
    for ((j = i + 1; j < ${#LAYERS[@]}; j++)); do
        above=${LAYERS[j]}
        while IFS=: read -r file line text; do
            fail "$file:$line: $text: $folder must not include $above, a layer above it (lowest first: ${LAYERS[*]})"
        done < <(grep -rnE "${INCLUDE}[\"<]${above}/" "src/$folder" || true)
    done
done

for folder in "${CORE[@]}"; do
    [ -d "src/$folder" ] || continue
    while IFS=: read -r file line text; do
        fail "$file:$line: $text: $folder is in the Qt-free core (${CORE[*]}); Qt code goes in views/, figures/ or desktop/"
    done < <(grep -rnE "${INCLUDE}<Q" "src/$folder" || true)
done

if [ "$failed" -ne 0 ]; then
    echo "check-layers: the layer rule is broken (see above)" >&2
    exit 1
fi
