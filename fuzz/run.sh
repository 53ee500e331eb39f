#!/usr/bin/env bash
# Runs every harness of the fuzz build for a bounded time.
#   fuzz/run.sh BUILD_FOLDER SECONDS [HARNESS...]
# Each harness grows its own corpus in BUILD_FOLDER/corpus/<name>, starting
# from the seeds in fuzz/<name>/seeds; an input that fails is kept in
# BUILD_FOLDER/artifacts/<name>/. Prints the runs each harness made and
# exits non-zero when any harness found a fault.
set -uo pipefail
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
harnesses=("$@")
[ ${#harnesses[@]} -eq 0 ] && harnesses=(code_image exception_table double_text number_text mo_file debug_message declarations compact_integer resource_records bmp_decode save_info volume_file icon_directory snapshot_record media_sniff emf_replay drop_files mask_walk)
status=0
summary=()
for name in "${harnesses[@]}"; do
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name/"
  mkdir -p "$corpus" "$artifacts"
  log="$build/$name.log"
  echo "[fuzz] $name for ${seconds}s"
  "$build/$name" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -artifact_prefix="$artifacts" "$corpus" "$here/$name/seeds" >"$log" 2>&1
  rc=$?
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1)
  if [ $rc -ne 0 ]; then
    status=1
    summary+=("$name: FAULT after ${runs:-?} runs (see $log and $artifacts)")
    tail -n 30 "$log"
  else
    summary+=("$name: ${runs:-?} runs, no fault")
  fi
done
echo "[fuzz] summary"
printf '  %s\n' "${summary[@]}"
exit $status
