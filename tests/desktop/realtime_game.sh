#!/usr/bin/env bash
# Games on a machine whose every processor is busy, with RealtimeKit as a
# desktop session has it (scripts/lib/realtime_kit.sh): the game's thread
# and Qt's X event reader are granted real time for each game, and the
# 500 ms pauses keep their length as the game's own clock reads it, to the
# millisecond it prints, and each digit's 2000 ms (a warm-up digit's
# display, a trial's answer window) to a frame. Played by platform_game at Backshift 3 on an
# Xvfb of the case's own, one game after another until enough pauses are
# in; each game ends at its first wrong trial.
#   realtime_game.sh
set -euo pipefail
here=$(dirname "$0")
# shellcheck source=../../scripts/lib/x_session.sh
source "$here/../../scripts/lib/x_session.sh"
# shellcheck source=../../scripts/lib/realtime_kit.sh
source "$here/../../scripts/lib/realtime_kit.sh"

wanted_pauses=12 games=0 pauses=0
start_xvfb
start_realtime_kit
# As many busy loops as processors, at the game's own priority, as a
# player's build or a browser's busy tab would be.
for ((i = 0; i < $(nproc); i++)); do
  (while :; do :; done) &
done

: >"$work/times"
while ((pauses < wanted_pauses)); do
  ((games++ < 6)) || fail "only $pauses pauses in 6 games"
  log=$work/game-$games.log
  grants_before=$(realtime_grants)
  "$TALVEX_PLATFORM_GAME" xcb 3 >"$log" 2>&1 &
  game_pid=$!
  status=0
  wait_for_pid 120 "$game_pid" "game $games" "$log" || status=$?
  ((status == 0)) || { cat "$log"; fail "game $games ended with status $status"; }
  grants=$(($(realtime_grants) - grants_before))
  # The game's thread and the X event reader.
  ((grants >= 2)) || { tail -5 "$kit/rtkit.log"; fail "RealtimeKit granted $grants threads of game $games"; }
  # "warm-up digit N drawn at MS ...", "trial N cleared at MS ...", in order.
  sed -n 's/^\(warm-up digit\|trial\) [0-9]* \(drawn\|cleared\) at \([0-9]*\).*/\2 \3/p' "$log" \
    >>"$work/times"
  echo "game $games: $(grep -c '^trial .* cleared' "$log") trials, $grants threads real-time"
  echo "end of game" >>"$work/times"
  pauses=$(awk '$1 == "drawn" && last == "cleared" { n++ } { last = $1 } END { print n + 0 }' "$work/times")
done

# Each digit's time from its drawing to its clearing, each pause from a
# clearing to the next drawing in the same game; each time is a whole
# millisecond, cut, so one of 2000.0 to 2000.99 ms reads 2000 or 2001.
# None may be short, and none over by a frame. A pause is mostly the
# game's own: its sleep, its wake-up and the next digit's drawing, so nine
# in ten must keep to 3 ms, where without real time each came 4 ms late. A digit's time also holds the sending of the cleared cell to the X
# server, which is not real-time: on two processors beside CI's builds, one
# in four was 3 to 9 ms over even with real time.
awk 'function check(what, ms, want) {
       n[what]++; over = ms - want; if (over > worst[what]) worst[what] = over
       if (over >= 0 && over <= bound[what]) kept[what]++
       if (over < 0 || over > 16) { print "FAIL: " what " of " ms " ms"; bad = 1 }
       seen[what] = seen[what] " " over }
     BEGIN { bound["digit"] = 16; bound["pause"] = 3 }
     $1 == "drawn" && cleared != "" { check("pause", $2 - cleared, 500) }
     $1 == "drawn" { drawn = $2; cleared = "" }
     $1 == "cleared" { check("digit", $2 - drawn, 2000); cleared = $2 }
     $1 == "end" { cleared = "" }
     END { for (w in n) {
             printf "%d %ss, %d within %d ms, the longest %d ms over; over by:%s\n", n[w], w, kept[w], bound[w], worst[w], seen[w]
             if (kept[w] * 10 < n[w] * 9) { print "FAIL: fewer than nine in ten " w "s on time"; bad = 1 } }
           exit bad }' \
  "$work/times" || fail "the game's timing moved under load, with real time granted"
echo "PASS: $pauses pauses in $games games, every processor busy"
