#!/usr/bin/env bash
# Orvanta in an Ableton Link session with LinkHut, Link's reference peer, each in a network namespace of
# its own joined only by a veth pair made here (scripts/link-session.sh): nothing reaches the machine's
# own interfaces. Both play into one private PipeWire, recorded sample-aligned.
#   scripts/link-test.sh [build-dir]     (as root; under CI=true it fails without root or sudo,
#                                         elsewhere it is skipped)
# Starts a private PipeWire unless one is running (ORVANTA_AUDIO_KIND=pipewire). Each case is a check
# with its own failure message:
#   no socket      with Link off the program opens no network socket at all
#   alone          with Link on and no peer it plays as with Link off (same beats, same frames)
#   joins          a late joiner takes the session's tempo, and keeps it
#   leads          a session Orvanta founded gives LinkHut its tempo when LinkHut joins
#   follows        a tempo change made in LinkHut is heard within two beats
#   rejoin         LinkHut leaving and joining again moves no beat
#   count-in       with --count-in, counts on the session's beats fill the wait for its bar
#   trainer        a speed trainer steps the session's tempo on its bar lines, and LinkHut follows
#   start/stop     with --link-start-stop, LinkHut's Stop and Start stop and start the metronome
set -uo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
link_program="$(cd "$build" && pwd)/orvanta"
source scripts/link-session.sh
link_need_root "$@"
[ -x "$link_program" ] || { echo "link-test: no program at $link_program" >&2; exit 1; }
for tool in LinkHut pw-jack pw-link parecord ip python3; do
  command -v "$tool" >/dev/null || { echo "link-test: $tool is missing (scripts/install-deps.sh test)" >&2; exit 1; }
done

own_server=0
if [ "${ORVANTA_AUDIO_KIND:-}" != pipewire ] || ! pactl info >/dev/null 2>&1; then
  export ORVANTA_AUDIO_STATE="${TMPDIR:-/tmp}/orvanta-link-audio-$$"
  source scripts/audio-server.sh start pipewire || exit 1
  own_server=1
fi
finish() {
  link_cleanup
  [ "$own_server" = 1 ] && bash scripts/audio-server.sh stop
}
trap finish EXIT
link_failed=0
link_setup || exit $(( $? == 2 ? 0 : 1 ))

# Seconds since the recording started (its first sample, within a few milliseconds).
now() { date +%s.%N; }
since() { python3 -c "print(f'{$(now) - $1:.3f}')"; }
start_recording() {
  link_start_recording "$1"
  recording_started=$(now)
}
restart_hut() {
  [ -n "${link_hut:-}" ] && link_stop_hut
  link_start_hut
}
# Waits up to $2 seconds for LinkHut's screen to match $1.
hut_shows() {
  local i
  for i in $(seq 1 $(($2 * 10))); do link_hut_status | grep -qE "$1" && return 0; sleep 0.1; done
  return 1
}
orvanta_says() {
  local i
  for i in $(seq 1 $(($3 * 10))); do grep -qE "$2" "$link_dir/$1.err" && return 0; sleep 0.1; done
  return 1
}
period_ms() { python3 -c "print(60000 / $1)"; }
# Orvanta's clicks from FROM to TO seconds of recording NAME are at BPM: their mean interval (first
# click to last) within 0.3 % of its period (a tempo one bpm away is 0.8 % off), and no interval more
# than MOVED ms off it (a beat lost, doubled or moved). Link's own bound on the distance to the peers'
# clicks, 3 ms, is a figure of scripts/measure-link.sh: the clock's readings on a loaded machine move a
# beat by a few ms, which a mean over some seconds of clicks evens out and a median of few need not.
# The recorder's last second may not be written yet: TO is taken a second earlier.
check_period() {
  local name="$1" from="$2" to="$3" bpm="$4" moved="$5" what="$6" got clicks worst mean
  got=$(link_clicks period "$link_dir/$name.wav" "$from" "$(python3 -c "print($to - 1)")" "$(period_ms "$bpm")")
  read -r _ clicks _ worst _ _ _ mean <<<"$got"
  if [ "${clicks:-0}" -lt 6 ] || ! python3 -c "
import sys
period = 60000 / $bpm
sys.exit(0 if abs($mean - period) <= period * 0.003 and $worst <= $moved else 1)" 2>/dev/null; then
    link_fail "$what: expected beats every $(period_ms "$bpm") ms (none more than $moved ms off) from $from to $to s; got $got"
  else
    echo "link-test: ok: $what ($got)"
  fi
}
# Waits up to $2 seconds for $1 lines of Orvanta's feed NAME.
feed_lines() {
  local i
  for i in $(seq 1 $(($3 * 10))); do [ "$(wc -l <"$link_dir/$1.out")" -ge "$2" ] && return 0; sleep 0.1; done
  return 1
}

case_no_socket() {
  link_start_orvanta nolink 120
  sleep 2
  local pid=$link_orvanta sockets=0 inet
  inet=$(cat /proc/$pid/net/udp /proc/$pid/net/udp6 /proc/$pid/net/tcp /proc/$pid/net/tcp6 2>/dev/null | grep -cv 'local_address')
  # Every socket the program holds is a unix socket (the sound server's).
  local fd inode
  for fd in /proc/$pid/fd/*; do
    inode=$(readlink "$fd" | sed -n 's/^socket:\[\([0-9]*\)\]$/\1/p')
    [ -n "$inode" ] || continue
    grep -qE " $inode( |\$)" /proc/$pid/net/unix || sockets=$((sockets + 1))
  done
  link_stop_orvanta
  if [ "$inet" -ne 0 ] || [ "$sockets" -ne 0 ]; then
    link_fail "no socket: with Link off the program holds $sockets network sockets ($inet in its namespace's tables)"
  else
    echo "link-test: ok: no socket with Link off"
  fi
  # The same look finds Link's sockets when it is on, so the check can fail.
  link_start_orvanta withlink 120 --link --latency-offset "$link_offset_ms"
  local i
  for i in $(seq 1 100); do
    inet=$(cat /proc/$link_orvanta/net/udp 2>/dev/null | grep -cv 'local_address')
    [ "$inet" -gt 0 ] && break
    sleep 0.1
  done
  link_stop_orvanta
  [ "$inet" -gt 0 ] || link_fail "no socket: with Link on no UDP socket was seen either; the check sees nothing"
}

case_alone() {
  link_start_orvanta off 120 --beats 4
  feed_lines off 5 15
  link_stop_orvanta
  link_start_orvanta on 120 --beats 4 --link --latency-offset "$link_offset_ms"
  feed_lines on 5 15
  link_stop_orvanta
  local off on
  off=$(head -5 "$link_dir/off.out" | cut -f1-4)
  on=$(head -5 "$link_dir/on.out" | cut -f1-4)
  if [ -z "$off" ] || [ "$off" != "$on" ]; then
    link_fail "alone: with Link on and no peer the beats differ from Link off: off [$off] on [$on]"
  else
    echo "link-test: ok: alone plays as Link off"
  fi
}

case_joins_follows_rejoin() {
  restart_hut || return
  link_keys a; link_keys e; link_keys e; link_keys e; link_keys ' '
  hut_shows '\| 123\.00' 10 || { link_fail "joins: LinkHut did not go to 123 bpm: $(link_hut_status)"; return; }
  start_recording session
  link_start_orvanta join 100 --beats 4 --link --latency-offset "$link_offset_ms"
  if ! orvanta_says join '1 peer, 123\.00 bpm' 15; then
    link_fail "joins: Orvanta did not take the session's 123 bpm: $(cat "$link_dir/join.err")"
  fi
  # The clock's readings settle within seconds of the stream's start (they move the beat by some ms).
  local joined
  joined=$(since "$recording_started")
  sleep 9
  hut_shows '\| 123\.00' 1 || link_fail "joins: the newcomer changed the session's tempo: $(link_hut_status)"
  check_period session "$(python3 -c "print($joined + 4)")" "$(since "$recording_started")" 123 20 \
    "joins: the session's tempo heard"
  # A change in LinkHut: heard within two beats (of the old tempo) after the key.
  local key
  key=$(since "$recording_started")
  link_keys w; link_keys w; link_keys w
  sleep 5
  hut_shows '\| 120\.00' 5 || link_fail "follows: LinkHut did not go to 120: $(link_hut_status)"
  local got beats
  # Orvanta's own intervals wobble by a few ms as the clock's readings settle: 6 ms tells 120 bpm
  # (500 ms) from 123 (488) still.
  got=$(link_clicks followed "$link_dir/session.wav" "$key" 500 6)
  beats=$(awk '{print $6}' <<<"$got")
  if python3 -c "import sys; sys.exit(0 if $beats <= 2 else 1)" 2>/dev/null; then
    echo "link-test: ok: follows: LinkHut's change heard within two beats ($got)"
  else
    link_fail "follows: LinkHut's change not heard within two beats: $got"
  fi
  # LinkHut leaves and joins again: no beat of Orvanta's moves.
  local left
  left=$(since "$recording_started")
  link_keys a
  sleep 2
  link_keys a
  orvanta_says join '0 peers' 10 || link_fail "rejoin: Orvanta did not see LinkHut leave"
  sleep 3
  # A beat moved by the rejoining would be off by a share of the beat, not the clock's few ms.
  check_period session "$left" "$(since "$recording_started")" 120 20 "rejoin: no beat moved"
  link_stop_orvanta
  link_stop_recording
  echo "link-test: against LinkHut's clicks (figure, not checked): $(link_clicks compare "$link_dir/session.wav" 3 1e9)"
}

case_leads() {
  restart_hut || return
  link_start_orvanta lead 90 --beats 4 --link --latency-offset "$link_offset_ms"
  sleep 2
  link_keys a
  if hut_shows '\| 90\.00' 15; then
    echo "link-test: ok: leads: LinkHut took Orvanta's session tempo"
  else
    link_fail "leads: LinkHut joined Orvanta's session but shows: $(link_hut_status)"
  fi
  link_stop_orvanta
}

# Orvanta started by the session (Start/Stop Sync) once it knows LinkHut: its count-in fills the wait for
# the session's bar, counts on consecutive beats up to the bar line, then the bar's first beat.
case_count_in() {
  restart_hut || return
  link_keys a; link_keys s; link_keys ' '
  hut_shows 'yes +\[playing\]' 10 || { link_fail "count-in: LinkHut did not play with sync: $(link_hut_status)"; return; }
  link_start_orvanta countin 120 --beats 4 --link --link-start-stop --count-in 1 --count-voice click \
    --latency-offset "$link_offset_ms"
  orvanta_says countin '1 peer' 15 || { link_fail "count-in: Orvanta did not join LinkHut's session"; return; }
  sleep 2
  link_keys ' '
  orvanta_says countin 'the session stops' 10 || link_fail "count-in: Orvanta did not stop with the session"
  sleep 1
  local before
  before=$(wc -l <"$link_dir/countin.out")
  link_keys ' '
  orvanta_says countin 'the session starts' 10 || link_fail "count-in: Orvanta did not start with the session"
  feed_lines countin $((before + 8)) 15
  link_stop_orvanta
  # The lines since the session started again: the counts' places, then the first beat's.
  local got
  got=$(tail -n +$((before + 1)) "$link_dir/countin.out" |
    awk -F'\t' '{ printf "%s%s.%s", (NR > 1 ? " " : ""), ($4 == "count" ? "c" : "b"), $3 } NR == 6 { exit }')
  if python3 -c "
import sys
words = '$got'.split()
counts = [int(w[2:]) for w in words if w.startswith('c.')]
n = len(counts)
ok = 1 <= n <= 4 and counts == list(range(5 - n, 5)) and words[:n] == ['c.%d' % c for c in counts] and words[n] == 'b.1'
sys.exit(0 if ok else 1)" 2>/dev/null; then
    echo "link-test: ok: count-in: fills the wait for the session's bar ($got)"
  else
    link_fail "count-in: expected counts on consecutive beats up to the session's bar line, then its first beat; got [$got]"
  fi
}

# Orvanta joins LinkHut's session at 120 with a speed trainer from 100 to 104, 2 bpm a bar: the session
# goes to 100 at the Start, 102 and 104 on the next bar lines, LinkHut with it; every beat of Orvanta's
# feed lasts as long as its bar's tempo says, within 3 ms (a bar's last beat at that bar's tempo).
case_trainer() {
  restart_hut || return
  link_keys a; link_keys ' '
  hut_shows '\| 120\.00' 10 || { link_fail "trainer: LinkHut did not start at 120: $(link_hut_status)"; return; }
  link_start_orvanta trainer 100-104/1 --step 2 --beats 4 --link --latency-offset "$link_offset_ms"
  orvanta_says trainer '1 peer' 15 || { link_fail "trainer: Orvanta did not join LinkHut's session"; return; }
  hut_shows '\| 104\.00' 20 || link_fail "trainer: LinkHut did not follow the trainer to 104: $(link_hut_status)"
  feed_lines trainer 18 10
  link_stop_orvanta
  local got
  if got=$(python3 - "$link_dir/trainer.out" <<'PY'
import sys
lines = [l.split('\t') for l in open(sys.argv[1]) if l.count('\t') == 3 and 'count' not in l]
beats = [(float(t), int(bar), int(beat)) for t, bar, beat, _ in lines]
first = beats[0][1]
tempo = lambda bar: 100 + min(2 * (bar - first), 4)
faults = []
for (t0, _, _), (t1, bar, beat) in zip(beats, beats[1:]):
    expected = tempo(bar - 1 if beat == 1 else bar)
    heard = 60 / (t1 - t0)
    # Within Link's own 3 ms: a step of 2 bpm moves a beat by 12 ms.
    if abs((t1 - t0) - 60 / expected) > 0.003:
        faults.append(f"bar {bar} beat {beat} at {heard:.2f} bpm, not {expected}")
print('; '.join(faults) if faults else f"{len(beats)} beats from bar {first}")
sys.exit(1 if faults or len(beats) < 14 else 0)
PY
  ); then
    echo "link-test: ok: trainer: the session's tempo stepped on Orvanta's bar lines, LinkHut with it ($got)"
  else
    link_fail "trainer: beats not at the trainer's tempos: $got"
  fi
}

case_start_stop() {
  restart_hut || return
  link_keys a; link_keys s; link_keys ' '
  hut_shows 'yes +\[playing\]' 10 || { link_fail "start/stop: LinkHut did not play with sync: $(link_hut_status)"; return; }
  start_recording sync
  link_start_orvanta sync 120 --beats 4 --link --link-start-stop --latency-offset "$link_offset_ms"
  sleep 3
  local stopped
  link_keys ' '
  stopped=$(since "$recording_started")
  orvanta_says sync 'the session stops' 10 || link_fail "start/stop: Orvanta did not stop with the session"
  sleep 2
  local got
  got=$(link_clicks period "$link_dir/sync.wav" "$(python3 -c "print($stopped + 1.0)")" "$(since "$recording_started")" 500)
  case "$got" in "clicks 0 "*) echo "link-test: ok: start/stop: silent after the session's Stop" ;;
    *) link_fail "start/stop: clicks after the session stopped: $got" ;; esac
  local started
  link_keys ' '
  started=$(since "$recording_started")
  orvanta_says sync 'the session starts' 10 || link_fail "start/stop: Orvanta did not start with the session"
  sleep 10
  check_period sync "$(python3 -c "print($started + 4)")" "$(since "$recording_started")" 120 20 \
    "start/stop: playing again with the session"
  link_stop_orvanta
  link_stop_recording
}

# How many graph cycles the server ran late so far: after one Orvanta moves its beat back onto the
# session's, an interval off by as much as the delay.
late_cycles() { link_late_cycle_lines | wc -l; }
# A case that failed while the server ran late is taken again, up to twice; one that failed with the
# server on time fails.
run_case() {
  local earlier=$link_failed before round
  for round in 1 2 3; do
    link_failed=0
    before=$(late_cycles)
    "$1"
    [ "$link_failed" -eq 0 ] && break
    [ "$(late_cycles)" -gt "$before" ] || break
    [ "$round" -lt 3 ] && echo "link-test: $1 again: the sound server ran its graph late during it"
  done
  link_failed=$((link_failed | earlier))
}

run_case case_no_socket
run_case case_alone
run_case case_joins_follows_rejoin
run_case case_leads
run_case case_count_in
run_case case_trainer
run_case case_start_stop

if [ "$link_failed" -ne 0 ]; then
  echo "link-test: FAILED (kept nothing; LINK_KEEP=1 keeps the recordings in $link_dir)" >&2
  exit 1
fi
echo "link-test: all cases passed"
