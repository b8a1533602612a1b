#!/bin/sh
# Rounds with a script and the arena closing in, recorded and verified by the
# simulator as a player would, into a directory it makes itself; a file that
# is no replay is refused (exit 2).
#   sim_record_verify.sh ZINDREL_SIM SCRIPT WORKDIR
sim="$1"
script="$2"
dir="$3/replays_sim_test/new"
rm -rf "$3/replays_sim_test" || exit 1
"$sim" --rounds 3 --seed 300 --cap-s 40 --sudden-death 15 --script "$script" \
    --record-dir "$dir" --quiet >/dev/null || exit 1
count=0
for f in "$dir"/*.zreplay; do
    out=$("$sim" --verify-replay "$f") || { echo "$f: $out"; exit 1; }
    case "$out" in
        "replay ok: "*" steps, 1 rounds") count=$((count + 1)) ;;
        *) echo "$f: $out"; exit 1 ;;
    esac
done
[ "$count" -eq 3 ] || { echo "$count replays"; exit 1; }
"$sim" --verify-replay "$script" 2>/dev/null
[ $? -eq 2 ] || { echo "a script verified as a replay"; exit 1; }
echo "3 replays ok"
