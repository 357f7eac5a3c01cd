#!/usr/bin/env bash
# Shared steps of the benchmark scripts (sourced after tests/e2e/lib.sh): CPU time from the
# scheduler's own count, a median with its range, and the probes that see a program's first
# picture on the screen (an X screen through poromeki-first-pixel, a sway output through grim).

# bench_cpu_ns PID: the CPU time of every thread of a process, in nanoseconds (0 once it is gone).
bench_cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%.0f\n", n }'
}

# bench_stats VALUE...: "median (lowest–highest)".
bench_stats() {
  printf '%s\n' "$@" | sort -n |
    awk '{ v[NR] = $1 } END { printf "%d (%d–%d)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

# bench_write_grim_probe FILE OUTPUT WIDTH HEIGHT [FIGURE_PROBE]: writes a script (to run as the
# sway user) that waits until the output is all black, prints "ready", then prints the
# wall-clock time in milliseconds at which it began the first screenshot (grim, one after
# another) holding a pixel that is not black; given FIGURE_PROBE (poromeki-first-pixel), the
# first one holding pixels of two colours or more that are not black (a figure, so that a
# coloured window background alone does not count).
bench_write_grim_probe() {
  local seen="[ \"\$(lit)\" = 1 ]"
  [ -z "${5:-}" ] || seen="grim -o $2 -t ppm - 2>/dev/null | $5 --ppm --figure"
  cat >"$1" <<PROBE
#!/bin/bash
lit() { grim -o $2 -t ppm - 2>/dev/null | tail -c $(($3 * $4 * 3)) | tr -d '\\000' | head -c 1 | wc -c; }
until [ "\$(lit)" = 0 ]; do sleep 0.05; done
echo ready
while :; do
  t=\${EPOCHREALTIME/./}
  $seen && { echo \$((t / 1000)); exit 0; }
done
PROBE
  chmod 0755 "$1"
}
