# Sourced by the scripts: `step TEXT COMMAND...` prints TEXT as the step's
# one line and runs COMMAND with its output kept in build/logs/; when the
# command fails, the end of that output is shown and the script stops.
step_log_dir=${step_log_dir:-build/logs}
step() {
  local text=$1
  shift
  mkdir -p "$step_log_dir"
  local log
  log=$step_log_dir/$(printf '%s' "$text" | tr -c 'A-Za-z0-9' '-' | tr -s '-' | sed 's/^-//; s/-$//').log
  echo "$text"
  if ! "$@" >"$log" 2>&1; then
    tail -n 200 "$log" >&2
    echo "failed: $text (the whole output is in $log)" >&2
    exit 1
  fi
}
