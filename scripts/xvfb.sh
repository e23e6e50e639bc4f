# A private Xvfb display, for scripts that show windows. Source it, then:
#   xvfb_start <first display number> [geometry]   # sets xvfb_display (":N") and xvfb (its process id)
#   xvfb_stop                                      # ends it (safe to call twice, or before a start)
#   xvfb_session <first display number>            # for a script that only shows programs: a scratch
#                                                  # folder $work, a display in DISPLAY, the programs'
#                                                  # settings in $work/config; all gone when it exits
# The first free number from the one given is taken; the call returns once the display answers.
xvfb=""
xvfb_display=""

xvfb_start() {
  local number="$1" geometry="${2:-1280x800x24}"
  while [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
  Xvfb ":$number" -screen 0 "$geometry" -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  xvfb_display=":$number"
  local _
  for _ in $(seq 1 100); do DISPLAY="$xvfb_display" xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
}

xvfb_stop() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  xvfb=""
}

xvfb_session() {
  work="$(mktemp -d)"
  trap 'xvfb_stop; rm -rf "$work"' EXIT
  xvfb_start "$1"
  export DISPLAY="$xvfb_display"
  export XDG_CONFIG_HOME="$work/config"
  mkdir -p "$XDG_CONFIG_HOME"
}
