#!/bin/sh
# The vuziza tool on 100,000 points on standard input (i2g, then g2i on the
# ground points it gave), best CPU time (user + system) of five alternating
# rounds, per point. With OLD_TOOL set to another build of the tool (for
# example one of the commit that printed a block of "key: value" lines per
# point), that tool runs the same i2g input in the same rounds and the
# ratio is printed.
# usage: [OLD_TOOL=path] bench/tool_stdin.sh [BUILD_DIR] [PRODUCT]
set -eu
build=${1:-build}
product=${2:-data/sample/sample-product.ntf}
tool="$build/tools/vuziza"
[ -x "$tool" ] || { echo "no $tool: build the vuziza_tool target" >&2; exit 1; }
[ -f "$product" ] || { echo "no $product (scripts/demo makes the sample product)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vuziza-tool-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
points=100000
# Chip pixels spread over the image, three decimals, a fixed sequence.
size=$("$tool" info "$product" --json | python3 -c 'import json,sys; print(*json.load(sys.stdin)["size"])')
python3 - "$points" $size > "$work/pixels" <<'PY'
import random, sys
n, w, h = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
r = random.Random(5)
for _ in range(n):
    print("%.3f %.3f" % (r.uniform(1, w - 2), r.uniform(1, h - 2)))
PY
"$tool" i2g "$product" < "$work/pixels" | awk '{print $3, $4, $5}' > "$work/grounds"
seconds() {  # CPU seconds (user + system) of: $1 tool, $2 command, $3 input
  # Python's getrusage of the child in microseconds (time(1) rounds to 10 ms).
  python3 - "$@" "$product" <<'PY'
import resource, subprocess, sys
tool, command, points, product = sys.argv[1:5]
before = resource.getrusage(resource.RUSAGE_CHILDREN)
with open(points) as given:
    subprocess.run([tool, command, product], stdin=given, stdout=subprocess.DEVNULL, check=False)
after = resource.getrusage(resource.RUSAGE_CHILDREN)
print((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime))
PY
}
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
i2g="" g2i="" old=""
for round in 1 2 3 4 5; do
  i2g=$(best "$i2g" "$(seconds "$tool" i2g "$work/pixels")")
  g2i=$(best "$g2i" "$(seconds "$tool" g2i "$work/grounds")")
  if [ -n "${OLD_TOOL:-}" ]; then old=$(best "$old" "$(seconds "$OLD_TOOL" i2g "$work/pixels")"); fi
done
perPoint() { awk -v s="$1" -v n="$points" 'BEGIN { printf "%.2f us a point", s * 1e6 / n }'; }
echo "$points points on standard input, best of 5 rounds (CPU time):"
echo "  i2g: $(perPoint "$i2g")"
echo "  g2i: $(perPoint "$g2i")"
if [ -n "$old" ]; then
  echo "  i2g of $OLD_TOOL: $(perPoint "$old")"
  awk -v a="$old" -v b="$i2g" 'BEGIN { printf "  speed-up: %.1f times (goal >= 10)\n", a / b }'
fi
