#!/usr/bin/env bash
# A private CUPS server for the printing tests, whose whole state lives in
# one folder: "start DIR" starts it and makes its queues, "stop DIR" ends it.
# The queues write each job to DIR/out/QUEUE.pdf; STOPPED is stopped.
# "start DIR PID" also ends the server once process PID has ended, so that a
# test that dies without stopping its server leaves none behind.
set -euo pipefail
action=$1
dir=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)

stop() {
  [ -f "$dir/cupsd.pid" ] || return 0
  local pid
  pid=$(cat "$dir/cupsd.pid")
  rm -f "$dir/cupsd.pid"
  kill "$pid" 2> /dev/null || return 0
  for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || return 0; sleep 0.05; done
  kill -9 "$pid" 2> /dev/null || true
}

if [ "$action" = stop ]; then
  stop
  exit 0
fi

stop
rm -rf "$dir"
mkdir -p "$dir"/{etc,spool,tmp,cache,state,log,out,ppd}
chmod 1777 "$dir/out" "$dir/tmp"
export CUPS_SERVER="$dir/cups.sock"
cat > "$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/etc/printcap
ServerBin /usr/lib/cups
DataDir /usr/share/cups
SystemGroup root lpadmin
User lp
Group lp
FileDevice Yes
CONF
cat > "$dir/etc/cupsd.conf" <<CONF
Listen $dir/cups.sock
Browsing No
WebInterface No
LogLevel warn
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" < /dev/null > "$dir/log/cupsd.out" 2>&1 &
echo $! > "$dir/cupsd.pid"
# lpstat -r exits 0 either way: only its answer tells whether cupsd is up.
running() { lpstat -r 2> /dev/null | grep -qx "scheduler is running"; }
for _ in $(seq 300); do running && break; sleep 0.1; done
running || { echo "cupsd did not start:"; cat "$dir/log/cupsd.out" "$dir/log/error_log" 2> /dev/null; stop; exit 1; }
# TAIL is the ninth, by name the last: one more than the print dialog has rows for.
for queue in DEFAULT ALT1 ALT2 SAVE CANCEL KEYS CLOSE STOPPED TAIL; do
  # (lpadmin warns that printer drivers are deprecated: only its failure is of interest)
  lpadmin -p "$queue" -E -v "file://$dir/out/$queue.pdf" -P "$here/letter600.ppd" 2> "$dir/log/lpadmin" ||
    { cat "$dir/log/lpadmin"; stop; exit 1; }
done
lpadmin -d DEFAULT && cupsdisable STOPPED || { stop; exit 1; }
if [ -n "${3:-}" ]; then
  owner=$3
  server=$(cat "$dir/cupsd.pid")
  (
    set +e
    while kill -0 "$owner" && kill -0 "$server"; do sleep 0.5; done
    kill -0 "$owner" && exit 0  # stopped by its test, which goes on
    kill -CONT "$server"        # it may have been stopped (SIGSTOP) by its test
    kill "$server"
    for _ in $(seq 100); do kill -0 "$server" || break; sleep 0.05; done
    kill -9 "$server"
    rm -rf "$dir"
  ) < /dev/null > /dev/null 2>&1 &
fi
