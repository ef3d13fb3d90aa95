#!/usr/bin/env bash
# Crunches N vehicles (default 500) through the many-vehicles CMake project twice, both times
# through the same launcher (Ninja): on all cores, and on one (-j1) after a clean, so the two
# times differ only in the parallelism. Prints both wall times and the ratio. Then the same graph
# runs a statically linked C program that does nothing in place of molvar, on all cores, three
# times alternating with molvar: the floor of the launcher and process starts, and molvar's
# ratio to it.
#
#     bench/many_vehicles.sh [count]        (builds the default preset first if needed)
#
# Every vehicle is a copy of one typical pair of about 100 KB a table from the project's table
# generator (tests/molvar_model/generate_tables.py --bytes 100000).
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-500}
molvar=${MOLVAR:-$PWD/build/default/molvar} # MOLVAR measures another build
nothing=$PWD/build/default/bench_do_nothing_static
[ -x "$molvar" ] && [ -x "$nothing" ] || { cmake --preset default >/dev/null &&
    cmake --build --preset default --target molvar bench_do_nothing_static >/dev/null; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tables"
python3 tests/molvar_model/generate_tables.py --bytes 100000 1 "$work/pair"
for i in $(seq -f '%04g' 1 "$count"); do
    cp "$work/pair/cust.xtbl" "$work/tables/car${i}_customization.xtbl"
    cp "$work/pair/variants.xtbl" "$work/tables/car${i}_variants.xtbl"
done

cmake -S examples/many-vehicles -B "$work/build" -G Ninja -DMOLVAR="$molvar" -DVEHICLE_DIR="$work/tables" >/dev/null
# The same graph with the do-nothing program as its tool (it writes no target and no depfile,
# which Ninja takes as a depfile without inputs).
cmake -S examples/many-vehicles -B "$work/floor" -G Ninja -DMOLVAR="$nothing" -DVEHICLE_DIR="$work/tables" >/dev/null
ninja -C "$work/floor" -t clean >/dev/null
# The first build also runs what CMake checks before the edges; only the crunches are timed.
ninja -C "$work/build" -t clean >/dev/null
crunch() {
    local folder=${2:-$work/build}
    ninja -C "$folder" -t clean >/dev/null
    local start
    start=$(date +%s.%N)
    ninja -C "$folder" -j "$1" >"$work/ninja.log" || { tail -20 "$work/ninja.log" >&2; exit 1; }
    echo "$(date +%s.%N) - $start" | bc
}
parallel=$(crunch "$(nproc)")
cp "$work/build/vehicles/car0001.cvtf_pc" "$work/parallel.cvtf_pc"
serial=$(crunch 1)

cmp -s "$work/build/vehicles/car0001.cvtf_pc" "$work/parallel.cvtf_pc" || { echo "outputs differ"; exit 1; }
printf 'vehicles: %d, cores: %d\n' "$count" "$(nproc)"
printf 'ninja -j%d: %.2f s (%.2f ms a vehicle)\n' "$(nproc)" "$parallel" "$(echo "$parallel * 1000 / $count" | bc -l)"
printf 'ninja -j1:  %.2f s (%.2f ms a vehicle)\n' "$serial" "$(echo "$serial * 1000 / $count" | bc -l)"
printf 'speed-up: %.1fx\n' "$(echo "$serial / $parallel" | bc -l)"
for round in 1 2 3; do
    ours=$(crunch "$(nproc)")
    floor=$(crunch "$(nproc)" "$work/floor")
    printf 'round %d: molvar -j%d %.3f s, do-nothing -j%d %.3f s, ratio %.2fx\n' "$round" "$(nproc)" "$ours" \
        "$(nproc)" "$floor" "$(echo "$ours / $floor" | bc -l)"
done
