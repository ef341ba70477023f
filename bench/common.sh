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
