#!/usr/bin/env bash
# Crunches N generated vehicles (default 500) twice: through the many-vehicles CMake project with
# Ninja on all cores, and one molvar run after the other. Prints both wall times and the ratio.
#
#     bench/many_vehicles.sh [count]        (builds the default preset first if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-500}
molvar=$PWD/build/default/molvar
[ -x "$molvar" ] || { cmake --preset default >/dev/null && cmake --build --preset default --target molvar >/dev/null; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tables" "$work/serial"
for i in $(seq -f '%04g' 1 "$count"); do
    cp examples/coupe_customization.xtbl "$work/tables/car$i"_customization.xtbl
    cp examples/coupe_variants.xtbl "$work/tables/car$i"_variants.xtbl
done

cmake -S examples/many-vehicles -B "$work/build" -G Ninja -DMOLVAR="$molvar" -DVEHICLE_DIR="$work/tables" >/dev/null
start=$(date +%s.%N)
cmake --build "$work/build" -- -j"$(nproc)" >/dev/null
parallel=$(echo "$(date +%s.%N) - $start" | bc)

start=$(date +%s.%N)
for i in $(seq -f '%04g' 1 "$count"); do
    "$molvar" -working_dir "$work/serial/" -vehicle "car$i" \
        -cust_table "$work/tables/car$i"_customization.xtbl -variant_table "$work/tables/car$i"_variants.xtbl >/dev/null
done
serial=$(echo "$(date +%s.%N) - $start" | bc)

cmp -s "$work/build/vehicles/car0001.cvtf_pc" "$work/serial/car0001.cvtf_pc" || { echo "outputs differ"; exit 1; }
printf 'vehicles: %d, cores: %d\n' "$count" "$(nproc)"
printf 'ninja, all cores:  %.2f s (%.2f ms a vehicle)\n' "$parallel" "$(echo "$parallel * 1000 / $count" | bc -l)"
printf 'one after another: %.2f s (%.2f ms a vehicle)\n' "$serial" "$(echo "$serial * 1000 / $count" | bc -l)"
printf 'speed-up: %.1fx\n' "$(echo "$serial / $parallel" | bc -l)"
