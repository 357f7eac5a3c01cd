#!/usr/bin/env bash
# A private sound server for the end-to-end tests and benchmarks: PulseAudio with one null sink,
# run by the test user with a runtime directory of its own under $E2E_TMP, so that tests side by
# side each hear only their own programs. Source after lib.sh.
#
#   e2e_pulse_env              # sets XDG_RUNTIME_DIR (with no server in it yet) and the clients'
#                              # configuration
#   e2e_start_pulse            # e2e_pulse_env unless done, then the server; sets E2E_PULSE_PID;
#                              # the sink is "nul"
#   e2e_record FILE            # records the sink's monitor (s16le, 44100 Hz, stereo) into FILE;
#                              # sets E2E_RECORD_PID

e2e_pulse_env() {
  e2e_test_user
  export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 0700 "$XDG_RUNTIME_DIR"
  [ "$(id -u)" -ne 0 ] || chown "$E2E_USER" "$XDG_RUNTIME_DIR"
  # No session bus to look for: with a DISPLAY set, the sound server and its clients would start
  # one of their own through X11 autolaunch, which outlives the test.
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/no-session-bus"
  # No autospawned server and no shared configuration: only this one answers.
  export PULSE_CLIENTCONFIG="$E2E_TMP/pulse-client.conf"
  printf 'autospawn = no\n' >"$PULSE_CLIENTCONFIG"
  chmod 0644 "$PULSE_CLIENTCONFIG"
  E2E_PULSE_ENV=1
}

e2e_start_pulse() {
  [ -n "${E2E_PULSE_ENV:-}" ] || e2e_pulse_env
  e2e_spawn_as_user env -u XDG_CONFIG_HOME pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
    --load="module-null-sink sink_name=nul" --load="module-native-protocol-unix" \
    >"$E2E_TMP/pulse.log" 2>&1
  E2E_PULSE_PID=$E2E_SPAWNED
  e2e_wait_for 30 e2e_as_user pactl info >/dev/null 2>&1 ||
    e2e_fail "PulseAudio did not start: $(cat "$E2E_TMP/pulse.log")"
  e2e_as_user pactl set-default-sink nul
}

e2e_record() {
  e2e_spawn_as_user parec -d nul.monitor --format=s16le --rate=44100 --channels=2 \
    --latency-msec=20 >"$1" 2>/dev/null
  E2E_RECORD_PID=$E2E_SPAWNED
}
