#!/bin/sh
# Measures the processor time that mirnovet uses while it waits for a key:
# starts it in a private tmux server, lets it sit for a few seconds and
# prints the share of one CPU that it used meanwhile.
# Usage: bench/idle_cpu.sh [BINARY] [SECONDS]
set -eu
binary=${1:-build/mirnovet}
seconds=${2:-5}
dir=$(mktemp -d)
socket="$dir/socket"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
if [ -z "${TERM:-}" ] || [ "$TERM" = dumb ]; then export TERM=xterm-256color; fi
printf 'set -g status off\nset -g default-terminal tmux-256color\n' >"$dir/tmux.conf"
tmux -u -S "$socket" -f "$dir/tmux.conf" new-session -d -x 80 -y 25 -- \
  env LC_ALL=C.UTF-8 "$binary" </dev/null
pid=$(tmux -S "$socket" list-panes -F '#{pane_pid}')
sleep 1  # past start-up, into the wait for a key
# The first field of schedstat is the time spent on a CPU, in nanoseconds.
before=$(cut -d' ' -f1 "/proc/$pid/schedstat")
sleep "$seconds"
after=$(cut -d' ' -f1 "/proc/$pid/schedstat")
awk -v ns=$((after - before)) -v s="$seconds" \
  'BEGIN { printf "idle CPU: %.3f%% over %d s (%d us)\n", ns / (s * 1e7), s, ns / 1000 }'
