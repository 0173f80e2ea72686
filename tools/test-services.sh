# Sourced by tools/test.sh and tools/sanitize.sh. Tests that need a display or an audio server get
# a private Xvfb with a window manager and a private JACK server with the dummy driver, started
# here (DISPLAY and JACK_DEFAULT_SERVER exported) and stopped when the sourcing script ends.

test_service_pids=()
stop_test_services() { for pid in "${test_service_pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap stop_test_services EXIT

display=:$(( 90 + RANDOM % 400 ))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 & test_service_pids+=($!)
for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display openbox >/dev/null 2>&1 & test_service_pids+=($!)

export JACK_DEFAULT_SERVER="trelka-test-$$"
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 512 >/dev/null 2>&1 & test_service_pids+=($!)
jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 10 >/dev/null
export DISPLAY=$display
