#!/usr/bin/env bash
# The build's layer check, run by CTest. Every library may use only the libraries it lists
# below it:
#  - no undefined symbol of a library is defined only by a library outside that list (nm);
#  - no source of a folder includes a header of a folder outside that list (so no two
#    folders include each other);
#  - the given programs link no widget library.
# Usage: check_layers.sh SOURCE_DIR PROGRAM[,PROGRAM...] NAME|DIR|ARCHIVE|BELOW,BELOW... ...
set -u
src=$1
programs=$2
shift 2

declare -A dirOf fileOf belowOf libOfDir
names=()
for layer in "$@"; do
    IFS='|' read -r name dir file below <<<"$layer"
    names+=("$name")
    dirOf[$name]=$dir
    fileOf[$name]=$file
    belowOf[$name]=" ${below//,/ } "
    libOfDir[$dir]=$name
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0

for n in "${names[@]}"; do
    if [[ ! -f ${fileOf[$n]} ]]; then
        echo "${fileOf[$n]} is not built"
        exit 1
    fi
    nm -g -P --defined-only "${fileOf[$n]}" 2>/dev/null | awk '$2 ~ /^[TDBRVWGSiu]$/ {print $1}' | sort -u >"$tmp/$n.all"
    nm -g -P --defined-only "${fileOf[$n]}" 2>/dev/null | awk '$2 ~ /^[TDBRGS]$/ {print $1}' | sort -u >"$tmp/$n.strong"
    nm -g -P -u "${fileOf[$n]}" 2>/dev/null | awk '{print $1}' | sort -u >"$tmp/$n.undef"
done

for n in "${names[@]}"; do
    # What the library and everything below it define.
    cat "$tmp/$n.all" >"$tmp/have"
    for b in ${belowOf[$n]}; do cat "$tmp/$b.all" >>"$tmp/have"; done
    sort -u "$tmp/have" -o "$tmp/have"
    comm -23 "$tmp/$n.undef" "$tmp/have" >"$tmp/missing"
    for other in "${names[@]}"; do
        [[ $other == "$n" || ${belowOf[$n]} == *" $other "* ]] && continue
        comm -12 "$tmp/missing" "$tmp/$other.strong" >"$tmp/wrong"
        if [[ -s $tmp/wrong ]]; then
            echo "$n uses symbols only $other defines:"
            c++filt <"$tmp/wrong" | sed 's/^/    /'
            failed=1
        fi
    done
done

for n in "${names[@]}"; do
    dir=${dirOf[$n]}
    for f in "$src/$dir"/*.cpp "$src/$dir"/*.h; do
        [[ -e $f ]] || continue
        while IFS= read -r inc; do
            incDir=${inc%/*}
            target=${libOfDir[$incDir]:-}
            [[ -z $target || $target == "$n" || ${belowOf[$n]} == *" $target "* ]] && continue
            echo "${f#"$src"/} includes $inc, of $target, which lies above or beside $n"
            failed=1
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f")
    done
done

IFS=',' read -ra progs <<<"$programs"
for p in "${progs[@]}"; do
    if [[ ! -f $p ]]; then
        echo "$p is not built"
        failed=1
    elif readelf -d "$p" 2>/dev/null | grep NEEDED | grep -q 'Widgets'; then
        echo "${p##*/} links a widget library"
        failed=1
    fi
done

[[ $failed == 0 ]] && echo "layers hold: ${#names[@]} libraries"
exit $failed
