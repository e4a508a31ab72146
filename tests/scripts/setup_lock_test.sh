#!/usr/bin/env bash
# scripts/setup while another program holds the package manager (the
# system's own updates at first boot): it waits for the lock, saying so once,
# and then installs what is missing. A copy of setup with a one-package list
# installs the small package "hello" while a second process holds, in turn,
# the lists' lock (apt-get update) and dpkg's (apt-get install); the package
# is removed again afterwards.
#
# It changes the machine's packages and needs root and the package mirrors,
# so it runs only when asked: QUELVAR_TEST_APT=1 (ctest reports it skipped
# otherwise). SETUP names another setup script to try (the default is the
# repository's).
set -euo pipefail
skip() { echo "skipped: $*"; exit 77; }
[ "${QUELVAR_TEST_APT:-}" = 1 ] || skip "set QUELVAR_TEST_APT=1 to run it (it installs and removes the package hello)"
[ "$(id -u)" -eq 0 ] || skip "it needs root"
pkg=hello
installed() { dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; }
installed && skip "$pkg is installed already"
python=$(command -v python3) || skip "python3 holds the lock here and there is none"

root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
holder=
cleanup() {
  [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
  wait 2>/dev/null || true
  if installed; then apt-get purge -y -qq "$pkg" >/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
cp "${SETUP:-$root/scripts/setup}" "$work/setup"
echo "$pkg" >"$work/packages.txt"

failures=0
fail() {
  echo "FAIL ($case): $*"
  failures=$((failures + 1))
}

# dpkg's lock is held past the time apt-get update takes, so that the
# install meets it too.
for held_for in /var/lib/apt/lists/lock:8 /var/lib/dpkg/lock-frontend:40; do
  lock=${held_for%:*}
  hold_seconds=${held_for##*:}
  case=$lock
  echo "--- $lock held for ${hold_seconds}s"
  # The lock as apt takes it: an fcntl write lock on the file.
  "$python" -c '
import fcntl, sys, time
f = open(sys.argv[1], "a")
fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
print("held", flush=True)
time.sleep(float(sys.argv[2]))
' "$lock" "$hold_seconds" >"$work/held" &
  holder=$!
  for _ in $(seq 100); do grep -q held "$work/held" && break; sleep 0.1; done
  grep -q held "$work/held" || { fail "the lock could not be taken (another program holds it)"; wait "$holder" || true; holder=; continue; }
  start=$(date +%s)
  rc=0
  "$work/setup" >"$work/out" 2>&1 || rc=$?
  elapsed=$(($(date +%s) - start))
  wait "$holder" || true
  holder=
  sed 's/^/    /' "$work/out"
  echo "    exit $rc after ${elapsed}s"
  [ "$rc" -eq 0 ] || fail "setup ended with $rc"
  installed || fail "$pkg was not installed"
  [ "$elapsed" -ge $((hold_seconds - 1)) ] || fail "setup did not wait for the lock"
  said=$(grep -c 'waiting for it to finish' "$work/out" || true)
  [ "$said" -eq 1 ] || fail "setup told of the wait $said times, not once"
  grep -q 'package manager is busy .*holds '"$lock" "$work/out" || fail "setup did not name the lock it waited for"
  if installed; then apt-get purge -y -qq "$pkg" >/dev/null; fi
done
[ "$failures" -eq 0 ] && echo "all cases passed"
exit $((failures > 0))
