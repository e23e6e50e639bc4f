# The loads the measuring scripts run beside the program, started and stopped by process id:
#   idle     nothing
#   busy     two busy loops (both cores busy)
#   compile  four compiler jobs over the program's sources, again and again, without ccache
# Source it; then `start_load <name>` and `stop_load`; `print_wakeups` counts a process's wake-ups. Needs $work (a scratch folder) for the compile.
load_pids=()

start_load() {
  case "$1" in
    idle) ;;
    busy)
      for _ in 1 2; do (while :; do :; done) & load_pids+=($!); done ;;
    compile)
      (while :; do
         ls sound/*.cpp mainwindow/*.cpp app/*.cpp | xargs -P4 -I{} \
           g++ -std=c++20 -O2 -fPIC -I. -Ibuild/generated $(pkg-config --cflags Qt6Widgets libpulse) -c {} -o "$work/x.o" 2>/dev/null || true
       done) & load_pids+=($!) ;;
    *) echo "unknown load '$1' (idle, busy or compile)" >&2; return 1 ;;
  esac
}

stop_load() {
  local pid
  for pid in "${load_pids[@]}"; do kill -- "$pid" 2>/dev/null || true; pkill -P "$pid" 2>/dev/null || true; done
  load_pids=()
}

# Prints the title, then the wake-ups (voluntary context switches) of each thread of process $1 over the
# next 10 s.
print_wakeups() {
  local snapshot before after t
  # One line per thread, "id name switches", so threads are matched by id: a thread that came or went
  # during the 10 s is shown as such rather than shifting the others.
  snapshot() {
    for t in /proc/"$1"/task/*; do
      echo "${t##*/} $(cat "$t/comm" 2>/dev/null | tr ' ' _) $(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status" 2>/dev/null)"
    done | sort
  }
  before="$(snapshot "$1")"
  sleep 10
  after="$(snapshot "$1")"
  echo "$2"
  join -a1 -a2 -e - -o 0,1.2,2.2,1.3,2.3 <(echo "$before") <(echo "$after") | awk '{
    name = ($2 != "-") ? $2 : $3
    if ($4 == "-") printf "  %-20s %s\n", name, "(started during the 10 s)"
    else if ($5 == "-") printf "  %-20s %s\n", name, "(ended during the 10 s)"
    else printf "  %-20s %d\n", name, $5 - $4
  }'
}
