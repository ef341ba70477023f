# Shared by the benchmark scripts: where the command runner is, a private home for it, reference
# tools installed from Debian's packages when missing, and a scratch folder removed on exit.
set -euo pipefail
BENCH_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
REPO_DIR="$(dirname "$BENCH_DIR")"
BUILD_DIR="${BUILD_DIR:-$REPO_DIR/build}"
INVOKE="${INVOKE:-$BUILD_DIR/src/runner/velmarix-invoke}"
[ -x "$INVOKE" ] || { echo "build the project first (no $INVOKE)" >&2; exit 1; }
SCRATCH="${SCRATCH:-$(mktemp -d "${TMPDIR:-/var/tmp}/vone-bench.XXXXXX")}"
trap 'rm -rf "$SCRATCH"' EXIT
# A copy, so that a rebuild during a long run changes nothing under it.
cp "$INVOKE" "$SCRATCH/velmarix-invoke"
INVOKE="$SCRATCH/velmarix-invoke"
export HOME="$SCRATCH/home" XDG_CONFIG_HOME="$SCRATCH/home/.config" XDG_DATA_HOME="$SCRATCH/home/.local/share"
mkdir -p "$HOME"
MEASURE="python3 $BENCH_DIR/measure.py"
RUNS="${RUNS:-5}"

need_apt() { # package command
    command -v "$2" >/dev/null || apt-get -o DPkg::Lock::Timeout=600 install -y "$1" >/dev/null
}

# JSON text of an argument vector, for measure.py.
argv_json() { python3 -c 'import json, sys; print(json.dumps(sys.argv[1:]))' "$@"; }

# nginx serving the folder $1 on a free loopback port, in the foreground and logging nothing, with
# sendfile $2 ("on" or "off"). Sets nginx_port and nginx_pid.
start_nginx() { # root sendfile
    nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    cat > "$SCRATCH/nginx.conf" <<CONF
daemon off;
user root;
worker_processes 2;
pid $SCRATCH/nginx.pid;
error_log $SCRATCH/nginx-error.log;
events { worker_connections 256; }
http {
    access_log off;
    sendfile $2;
    keepalive_timeout 0;
    server { listen 127.0.0.1:$nginx_port; root $1; }
}
CONF
    nginx -c "$SCRATCH/nginx.conf" -p "$SCRATCH" &
    nginx_pid=$!
}

# The runner in batch mode, kept alive by an open input on descriptor 3: requests are written
# there, and `reply ID` prints the value of the reply with that id (a text as it is, anything else
# as JSON). Sets runner_pid; on exit the input is closed, nginx stopped and the scratch removed.
start_batch_runner() {
    mkfifo "$SCRATCH/in"
    "$INVOKE" --batch < "$SCRATCH/in" > "$SCRATCH/out" &
    runner_pid=$!
    exec 3> "$SCRATCH/in"
    trap 'exec 3>&-; [ -n "${nginx_pid:-}" ] && kill "$nginx_pid" 2>/dev/null; wait; rm -rf "$SCRATCH"' EXIT
}
reply() { # id
    for _ in $(seq 100); do
        line=$(grep "\"id\":$1," "$SCRATCH/out" || true)
        [ -n "$line" ] && { python3 -c 'import json,sys; v=json.loads(sys.argv[1])["value"]; print(v if isinstance(v, str) else json.dumps(v))' "$line"; return; }
        sleep 0.1
    done
    echo "no reply $1" >&2; exit 1
}
