#!/usr/bin/env bash
# run-zip-bench.sh [--smoke] [BUILD_DIR]
#
# Times our engine (brxzip) against Info-ZIP zip and unzip on both corpora of the shared corpus
# script in one run, and prints the ratios (ours / theirs; below 1.00 means we are faster) for
# writing at levels 0, 2 and 6, testing and extracting, by the clock and by CPU time (user +
# system; the clock alone drifts on a shared machine), with the peak memory of every step. Then:
# extracting 1,000 and 4,000 files from one folder (the cost per file must not grow with the
# folder), and the backup of a profile whose Desktop holds the tiny corpus against `brxzip a`
# of the same folders.
#
# The corpora are built once under $BENCH_DIR (default BUILD_DIR/bench-corpora), never in the
# repository. --smoke runs every step on a few hundred small generated files instead: it proves
# the script works, and is what the test suite runs; its figures mean nothing.
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
smoke=""
if [ "${1:-}" = "--smoke" ]; then smoke=1; shift; fi
build=$(cd "${1:-$here/../build}" && pwd)
corpora="${BENCH_DIR:-$build/bench-corpora}"
work="$build/bench-work${smoke:+-smoke}"
make_corpus="${MAKE_CORPUS:-$here/../../shared/bench/make-corpus.sh}"
[ -x "$make_corpus" ] || make_corpus=/work/shared/bench/make-corpus.sh
brxzip="$build/src/app/brxzip"
brellix="$build/src/app/brellix2k"
brxmachine="$build/src/app/brxmachine"
for tool in "$brxzip" "$brellix" "$brxmachine"; do
    [ -x "$tool" ] || { echo "missing $tool: build first" >&2; exit 2; }
done
command -v zip >/dev/null && command -v unzip >/dev/null || { echo "zip and unzip needed" >&2; exit 2; }
rm -rf "$work" && mkdir -p "$work"

# Generated files for the smoke run: a few folders of small text files.
make_small() {
    local dir=$1 count=$2 folders=${3:-4}
    mkdir -p "$dir"
    for ((i = 0; i < count; i++)); do
        local sub="$dir/folder$((i % folders))"
        mkdir -p "$sub"
        printf 'file %d of the smoke corpus, text that compresses\n%.0s' $(seq 1 $((20 + i % 50))) "$i" >"$sub/file$i.txt"
    done
}

if [ -n "$smoke" ]; then
    names=(small)
    make_small "$work/corpus-small" 300
    declare -A corpus=([small]="$work/corpus-small")
else
    names=(big tiny)
    declare -A corpus=([big]="$corpora/big" [tiny]="$corpora/tiny")
    [ -d "$corpora/big" ] || "$make_corpus" "$corpora/big"
    [ -d "$corpora/tiny" ] || "$make_corpus" --tiny "$corpora/tiny"
fi

# "REAL CPU PEAK-KiB" of one command, its output dropped; a failing command stops the run.
measure() {
    local out="$work/time.out"
    if ! /usr/bin/time -o "$out" -f '%e %U %S %M' "$@" >/dev/null 2>"$work/stderr.out"; then
        echo "failed: $*" >&2
        tail -5 "$work/stderr.out" >&2
        exit 1
    fi
    awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }' "$out"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 0.001; printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

printf 'load before the run: %s; cores: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)" "$(nproc)"
printf '%-6s %-8s %8s %8s %6s   %8s %8s %6s   %8s %8s\n' corpus step ours-s iz-s ratio \
    ours-cpu iz-cpu ratio ours-MiB iz-MiB
row() {  # corpus step ours(real cpu rss) theirs(real cpu rss)
    local name=$1 step=$2
    read -r our_real our_cpu our_rss <<<"$3"
    read -r iz_real iz_cpu iz_rss <<<"$4"
    printf '%-6s %-8s %8.2f %8.2f %6s   %8.2f %8.2f %6s   %8s %8s\n' "$name" "$step" \
        "$our_real" "$iz_real" "$(ratio "$our_real" "$iz_real")" \
        "$our_cpu" "$iz_cpu" "$(ratio "$our_cpu" "$iz_cpu")" "$(mib "$our_rss")" "$(mib "$iz_rss")"
}

for name in "${names[@]}"; do
    source_dir=${corpus[$name]}
    # Read once before anything is timed: the first step would otherwise pay for the disk and
    # the tool after it find everything in memory.
    find "$source_dir" -type f -exec cat {} + >/dev/null
    for level in 0 2 6; do
        ours=$(cd "$source_dir" && measure "$brxzip" a -$level -r "$work/ours-$name-$level.zip" .)
        theirs=$(cd "$source_dir" && measure zip -q -r -$level "$work/iz-$name-$level.zip" .)
        row "$name" "write-$level" "$ours" "$theirs"
    done
    row "$name" test "$(measure "$brxzip" t "$work/ours-$name-6.zip")" \
        "$(measure unzip -tqq "$work/iz-$name-6.zip")"
    mkdir -p "$work/x-ours-$name" "$work/x-iz-$name"
    row "$name" extract "$(measure "$brxzip" x -d "$work/x-ours-$name" "$work/ours-$name-6.zip")" \
        "$(measure unzip -qq -d "$work/x-iz-$name" "$work/iz-$name-6.zip")"
    rm -rf "$work/x-ours-$name" "$work/x-iz-$name"
    printf '%-6s sizes at -6: ours %s, Info-ZIP %s bytes\n' "$name" \
        "$(stat -c %s "$work/ours-$name-6.zip")" "$(stat -c %s "$work/iz-$name-6.zip")"
done

# Files in one folder: the time per file must stay flat as the folder grows. Each extraction is
# run five times and the CPU times summed, measured by the shell to the millisecond: one run of
# 1,000 files takes a few hundredths of a second, which time(1) rounds to whole hundredths.
cpu_ms() {  # the CPU seconds of one command, to the millisecond; a failing command stops the run
    local TIMEFORMAT='%3U %3S' times
    times=$({ time "$@" >/dev/null 2>"$work/stderr.out"; } 2>&1) || {
        echo "failed: $*" >&2
        tail -5 "$work/stderr.out" >&2
        exit 1
    }
    awk '{ printf "%.3f\n", $1 + $2 }' <<<"$times"
}
counts=(1000 4000)
[ -n "$smoke" ] && counts=(100 400)
declare -A flat
for count in "${counts[@]}"; do
    dir="$work/flat-$count"
    mkdir -p "$dir/one"
    for ((i = 0; i < count; i++)); do echo "$i" >"$dir/one/f$i.txt"; done
    (cd "$dir" && zip -q -r -0 "$work/flat-$count.zip" one)
    flat[$count]=0
    for run in 1 2 3 4 5; do
        rm -rf "$dir/out" && mkdir -p "$dir/out"
        cpu=$(cpu_ms "$brxzip" x -d "$dir/out" "$work/flat-$count.zip")
        flat[$count]=$(awk -v a="${flat[$count]}" -v b="$cpu" 'BEGIN { print a + b }')
    done
    rm -rf "$dir"
done
printf 'one folder, 5 runs: %s files %.3f cpu-s, %s files %.3f cpu-s, ratio %s (4x the files)\n' \
    "${counts[0]}" "${flat[${counts[0]}]}" "${counts[1]}" "${flat[${counts[1]}]}" \
    "$(ratio "${flat[${counts[1]}]}" "${flat[${counts[0]}]}")"

# The backup of a profile: configuration 1 with only the Desktop ticked, on a demo machine whose
# user's Desktop holds the tiny corpus; against brxzip a -6 -r of the user's and All Users'
# Desktop folders, the two sources of that archive.
desktop_source=${corpus[${names[-1]}]}
machine="$work/machine"
"$brxmachine" create "$machine" --edition 2000 >/dev/null
profiles="$machine/C/Documents and Settings"
cp -r "$desktop_source/." "$profiles/Administrator/Desktop/"
{
    printf '[BackupPreferences]\r\ncurconfig=1\r\nConfig1=1\r\n[Checks1]\r\n'
    for i in $(seq 0 20); do printf '%d=%d\r\n' "$i" "$([ "$i" = 13 ] && echo 1 || echo 0)"; done
} >"$machine/C/Program Files/Brellix/brxset.ini"
ours=$(measure "$brellix" --machine "$machine" --batch schedule 1)
archive=$(find "$machine/C/Program Files/Brellix" -name desktop.zip | head -1)
[ -n "$archive" ] || { echo "the backup made no desktop.zip" >&2; exit 1; }
plain=$(measure "$brxzip" a -6 -r "$work/desktop-plain.zip" "$profiles/Administrator/Desktop" \
    "$profiles/All Users/Desktop")
read -r backup_real backup_cpu backup_rss <<<"$ours"
read -r plain_real plain_cpu plain_rss <<<"$plain"
printf 'backup of the profile: %.2f s %.2f cpu-s %s MiB; brxzip a of its folders: %.2f s %.2f cpu-s %s MiB; ratio %s (cpu %s)\n' \
    "$backup_real" "$backup_cpu" "$(mib "$backup_rss")" "$plain_real" "$plain_cpu" \
    "$(mib "$plain_rss")" "$(ratio "$backup_real" "$plain_real")" "$(ratio "$backup_cpu" "$plain_cpu")"
printf 'load after the run: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$work"
