#!/usr/bin/env bash
# The machinery of the Link tests and figures (scripts/link-test.sh, scripts/measure-link.sh), sourced:
# two network namespaces joined only by a veth pair made here (Link's multicast discovery routed over
# it), so nothing a test starts reaches the machine's own interfaces; LinkHut, Ableton Link's reference
# peer, in one, through PipeWire's JACK server, typed at through a pseudo-terminal; Orvanta in the
# other. Both play into one private PipeWire (its sockets are unix sockets, reached from both
# namespaces) on the two halves of a stereo null sink, Orvanta left and LinkHut right, recorded as one
# stream, so their clicks share one sample clock. Everything made is undone by link_cleanup.
#
# Needs root (ip netns) and a PipeWire server started by scripts/audio-server.sh start pipewire.

link_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
link_tag="orvl$$"
link_ns_orvanta="$link_tag-a"
link_ns_hut="$link_tag-b"
link_dir="" # made by link_setup, once the script runs as root
link_sink=orvanta_link
# LinkHut's JACK period, which sets the graph's cycle. PipeWire's pulse server hands a stream's frames to
# the graph one cycle after it says they are played, and its reported latency leaves that cycle out
# (measured: Orvanta's clicks were one period after LinkHut's, 5.6 ms at 256 frames and 22.9 ms at 1024,
# while LinkHut's port latency is 0). That is a delay the program is not told of, which is what the
# latency offset is for: Orvanta joins with link_offset_ms, the period rounded to a millisecond.
link_period="${LINK_PERIOD:-256}"
link_offset_ms=$(( (link_period * 1000 + 22050) / 44100 ))
link_modules=()
link_pids=()

link_fail() {
  echo "link-test: FAIL: $*" >&2
  link_failed=1
}

# Root may make namespaces; otherwise sudo without a password, else no test.
link_need_root() {
  [ "$(id -u)" -eq 0 ] && return 0
  if sudo -n true 2>/dev/null; then
    exec sudo -n --preserve-env "$0" "$@"
  fi
  if [ "${CI:-}" = true ]; then
    echo "link-test: needs root or sudo for network namespaces" >&2
    exit 1
  fi
  echo "link-test: skipped (needs root or sudo for network namespaces)" >&2
  exit 0
}

link_cleanup() {
  local pid
  for pid in "${link_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  sleep 0.3
  for pid in "${link_pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  local m
  for m in "${link_modules[@]}"; do pactl unload-module "$m" 2>/dev/null || true; done
  ip netns del "$link_ns_orvanta" 2>/dev/null || true
  ip netns del "$link_ns_hut" 2>/dev/null || true
  [ -n "${LINK_KEEP:-}" ] || [ -z "$link_dir" ] || rm -rf "$link_dir"
}

link_setup() {
  : "${PULSE_SERVER:?start the audio server first: source scripts/audio-server.sh start pipewire}"
  link_runtime="${PULSE_SERVER#unix:}"
  link_runtime="${link_runtime%/pulse/native}"
  link_dir="$(mktemp -d "${TMPDIR:-/tmp}/orvanta-link.XXXXXX")"
  # A container may forbid network namespaces even to root: then nothing can be run apart.
  local why
  if ! why=$(ip netns add "$link_ns_orvanta" 2>&1); then
    echo "link-test: skipped (this machine makes no network namespaces: $why)" >&2
    return 2
  fi
  ip netns add "$link_ns_hut"
  ip link add "$link_tag-va" type veth peer name "$link_tag-vb"
  ip link set "$link_tag-va" netns "$link_ns_orvanta"
  ip link set "$link_tag-vb" netns "$link_ns_hut"
  ip -n "$link_ns_orvanta" addr add 10.231.7.1/24 dev "$link_tag-va"
  ip -n "$link_ns_hut" addr add 10.231.7.2/24 dev "$link_tag-vb"
  local ns dev
  for ns in "$link_ns_orvanta:$link_tag-va" "$link_ns_hut:$link_tag-vb"; do
    dev="${ns#*:}"; ns="${ns%%:*}"
    ip -n "$ns" link set lo up
    ip -n "$ns" link set "$dev" up
    ip -n "$ns" route add 224.0.0.0/4 dev "$dev"
  done
  # The stereo sink. Orvanta's stream is linked to its left half alone once it plays (link_start_orvanta):
  # a remapping sink in between would add a delay of its own that the stream's latency does not show.
  link_modules+=("$(pactl load-module module-null-sink sink_name=$link_sink rate=44100 channels=2 channel_map=front-left,front-right)")
  (while sleep 1; do link_unlink_right >/dev/null; done) &
  link_pids+=($!)
}

# Runs a command in a namespace with the private sound server's address.
link_in() {
  local ns="$1"; shift
  ip netns exec "$ns" env PULSE_SERVER="$PULSE_SERVER" XDG_RUNTIME_DIR="$link_runtime" PIPEWIRE_RUNTIME_DIR="$link_runtime" \
    HOME="$link_dir" "$@"
}

link_pw() { PIPEWIRE_RUNTIME_DIR="$link_runtime" "$@"; }

# LinkHut in its namespace at a 256-frame JACK period, its output on the sink's right half.
link_start_hut() {
  mkfifo "$link_dir/keys"
  # Started through exec, so the process id kept is the driver's own (it ends LinkHut when told to).
  (exec ip netns exec "$link_ns_hut" env XDG_RUNTIME_DIR="$link_runtime" PIPEWIRE_RUNTIME_DIR="$link_runtime" HOME="$link_dir" \
    python3 "$link_here/link-hut.py" "$link_dir/keys" "$link_dir/hut.screen" -- pw-jack -s 44100 -p "$link_period" LinkHut) >/dev/null 2>&1 &
  link_hut=$!
  link_pids+=($link_hut)
  local i
  # Its JACK client may take many seconds to register on a loaded machine.
  local until=$((SECONDS + 60))
  until link_pw pw-link -o | grep -q '^LinkHut:out_1'; do
    [ "$SECONDS" -lt "$until" ] || { link_fail "LinkHut did not start (no port LinkHut:out_1 in 60 s): $(link_pw pw-link -o | tr '\n' ' ')"; return 1; }
    sleep 0.1
  done
  sleep 0.3 # the session manager's own links come first
  local port peer
  for port in out_1 out_2; do
    link_pw pw-link -l | awk -v p="LinkHut:$port" '$0==p{on=1;next} /^[^ ]/{on=0} on && /\|->/{print $2}' |
      while read -r peer; do link_pw pw-link -d "LinkHut:$port" "$peer" 2>/dev/null || true; done
  done
  link_pw pw-link LinkHut:out_1 "$link_sink:playback_FR"
}

# Types keys into LinkHut (a: Link on/off, space: start/stop, w/e: tempo down/up, s: start/stop sync).
link_keys() { printf '%s' "$1" >"$link_dir/keys"; sleep 0.15; }

# LinkHut's latest status line: enabled, peers, quantum, sync, tempo, beats.
link_hut_status() {
  tr '\r' '\n' <"$link_dir/hut.screen" | grep -aE '^ ?(yes|no) +\|' | tail -1
}

link_start_recording() {
  parecord --device="$link_sink.monitor" --channels=2 --rate=44100 --format=s16le --file-format=wav \
    "$link_dir/$1.wav" &
  link_recorder=$!
  link_pids+=($link_recorder)
  sleep 0.3
}

link_stop_recording() {
  kill -INT "$link_recorder" 2>/dev/null || true
  wait "$link_recorder" 2>/dev/null || true
}

# Orvanta's feed in its namespace, on the sink's left half; its lines and stderr in $link_dir/NAME.*
link_start_orvanta() {
  local name="$1"; shift
  (exec ip netns exec "$link_ns_orvanta" env PULSE_SERVER="$PULSE_SERVER" XDG_RUNTIME_DIR="$link_runtime" HOME="$link_dir" \
    PULSE_SINK="$link_sink" "$link_program" --metronome "$@") >"$link_dir/$name.out" 2>"$link_dir/$name.err" &
  link_orvanta=$!
  link_pids+=($link_orvanta)
  link_left_only
}

# Orvanta's streams on the stereo sink heard on its left half alone: the right output of every Orvanta
# node unlinked as soon as it appears (the first seconds of a recording are not compared). Waits for the
# first; a watcher started by link_setup does the same for any stream opened later.
link_left_only() {
  local until=$((SECONDS + 20))
  until link_pw pw-link -o | grep -q '^Orvanta[^:]*:output_FR$'; do
    [ "$SECONDS" -lt "$until" ] || { link_fail "no Orvanta stream on the sink in 20 s"; return 1; }
    sleep 0.05
  done
  link_unlink_right >/dev/null
}

# Unlinks every Orvanta node's right output from the sink; prints the ports it unlinked.
link_unlink_right() {
  local port
  for port in $(link_pw pw-link -l | awk -v to="$link_sink:playback_FR" '
      /^[^ ]/ { port = $0; next }
      port ~ /^Orvanta[^:]*:output_FR$/ && $1 == "|->" && $2 == to { print port }'); do
    link_pw pw-link -d "$port" "$link_sink:playback_FR" 2>/dev/null && echo "$port"
  done
}

link_stop_orvanta() {
  kill "$link_orvanta" 2>/dev/null || true
  wait "$link_orvanta" 2>/dev/null || true
}

link_stop_hut() {
  kill "$link_hut" 2>/dev/null || true
  wait "$link_hut" 2>/dev/null || true
  rm -f "$link_dir/keys"
  # Gone from the graph before another takes its name.
  local i
  for i in $(seq 1 100); do link_pw pw-link -o | grep -q '^LinkHut' || break; sleep 0.1; done
}

link_clicks() { python3 "$link_here/link-clicks.py" "$@"; }
# The lines in which the sound server started by scripts/audio-server.sh logged a graph cycle run late
# (a node too slow, or missed wake-ups): a late cycle delays every stream it carries, LinkHut's and
# Orvanta's, and each finds its way back on its own. Each line begins with the monotonic clock's seconds.
link_late_cycle_lines() {
  cat "${ORVANTA_AUDIO_LOG:-/dev/null}" "${ORVANTA_AUDIO_STATE:-/nonexistent}/pipewire.log" 2>/dev/null |
    grep -E '\) client too slow!|\) client missed .* wakeups'
}
