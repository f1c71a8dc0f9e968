# Shared by scripts/fuzz (short runs in the test command) and
# scripts/fuzz-campaign (long runs): how the targets are built and the limits
# every run uses. Sourced, not run.

FUZZ_BUILD=${FUZZ_BUILD:-build-fuzz}

# Memory and time limits of every run, from the library's documented bounds
# for an input of FUZZ_MAX_LEN (64 KiB):
# - decoded elevation posts: at most 96 MiB plus 512 bytes per payload byte
#   (128 MiB for 64 KiB, the largest single array), and their lookup index
#   57 bytes per post at most (228 MiB for the 4.2 M posts that allows);
# - an inflated payload: what 64 KiB of deflate can produce (about 66 MB);
# - everything else in proportion to the input.
# So one allocation above FUZZ_MALLOC_LIMIT_MB, a resident size above
# FUZZ_RSS_LIMIT_MB (the bounds above, the sanitizers' shadow and the
# fuzzer's own corpus) or an input slower than FUZZ_TIMEOUT seconds is a
# finding. ASan's quarantine is kept small so that the resident size
# measures the library, not the sanitizer.
FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-65536}
FUZZ_MALLOC_LIMIT_MB=${FUZZ_MALLOC_LIMIT_MB:-256}
FUZZ_RSS_LIMIT_MB=${FUZZ_RSS_LIMIT_MB:-768}
FUZZ_TIMEOUT=${FUZZ_TIMEOUT:-5}
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:malloc_context_size=10:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# JPEG 2000 decoding (OpenJPEG) is required in the fuzz build, so that the
# image targets reach it (FUZZ_OPENJPEG=AUTO where OpenJPEG is missing).
build_fuzzers() {
  CC=clang CXX=clang++ cmake -S . -B "$FUZZ_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVUZIZA_FUZZ=ON -DBUILD_SHARED_LIBS=OFF -DVUZIZA_WERROR=ON -DVUZIZA_OPENJPEG="${FUZZ_OPENJPEG:-ON}" \
    ${FUZZ_CMAKE_ARGS:-} >/dev/null
  cmake --build "$FUZZ_BUILD" -j "${JOBS:-$(nproc)}"
}

fuzz_targets() {
  local target
  for target in "$FUZZ_BUILD"/fuzz/fuzz_*; do
    [ -x "$target" ] && basename "$target"
  done
}

# Seed folders of a target: its working corpus first (libFuzzer adds new
# inputs there), then its own seeds, generated seeds, and the real files for
# the targets marked "SEEDS: nitf-corpus".
fuzz_seeds() {
  local name=$1 work=$2
  local seeds=("$work")
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  [ -d "$FUZZ_BUILD/generated/$name" ] && seeds+=("$FUZZ_BUILD/generated/$name")
  if grep -q "SEEDS: nitf-corpus" "fuzz/$name.cpp" && [ -d tests/data/nitf-corpus ]; then
    seeds+=(tests/data/nitf-corpus)
  fi
  printf '%s\n' "${seeds[@]}"
}

# Runs target $1 for $2 seconds on its seeds, the log in $3. Returns
# libFuzzer's status (non-zero: a finding, its input saved beside the log).
run_fuzz_target() {
  local name=$1 seconds=$2 log=$3
  local work="$FUZZ_BUILD/corpus/$name"
  mkdir -p "$work"
  local seeds
  mapfile -t seeds < <(fuzz_seeds "$name" "$work")
  # A target may take shorter inputs ("MAX_LEN: N" in its source): where the
  # work per input grows with its length by design (posts through the whole
  # model), short inputs keep mutation fast; amplification still comes
  # through compressed payloads.
  local max_len=$FUZZ_MAX_LEN
  local marked
  marked=$(grep -o 'MAX_LEN: [0-9]*' "fuzz/$name.cpp" 2>/dev/null | awk '{print $2}' | head -1)
  [ -n "$marked" ] && [ "$marked" -lt "$max_len" ] && max_len=$marked
  local timer=()
  [ -x /usr/bin/time ] && timer=(/usr/bin/time -o "$log.time" -f "%U %S")
  "${timer[@]}" "$FUZZ_BUILD/fuzz/$name" -max_total_time="$seconds" -max_len="$max_len" \
    -malloc_limit_mb="$FUZZ_MALLOC_LIMIT_MB" -rss_limit_mb="$FUZZ_RSS_LIMIT_MB" \
    -timeout="$FUZZ_TIMEOUT" -artifact_prefix="$FUZZ_BUILD/$name-" \
    -print_final_stats=1 "${seeds[@]}" > "$log" 2>&1
}

# "executions exec/s cov ft cpu-seconds" from a libFuzzer log (the CPU time
# of the run where /usr/bin/time measured it: on a shared machine,
# executions per CPU second are the fair figure).
fuzz_log_figures() {
  local log=$1
  local execs rate cov ft
  execs=$(awk '/stat::number_of_executed_units:/ {n = $2} END {print n}' "$log")
  rate=$(awk '/stat::average_exec_per_sec:/ {n = $2} END {print n}' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  local cpu="?"
  [ -s "$log.time" ] && cpu=$(awk 'END {printf "%.1f", $1 + $2}' "$log.time")
  echo "${execs:-?} ${rate:-?} ${cov:-?} ${ft:-?} $cpu"
}
