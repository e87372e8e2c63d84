# The shell checks' common part, sourced by each: counting failed checks,
# skipping when a tool is missing (failing under CI, which must install it),
# and the verdict at the end.

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 && continue
    if [ -n "${CI:-}" ]; then
      echo "FAIL: $tool is missing (the CI script must install it)" >&2
      exit 1
    fi
    echo "SKIP: $tool is missing" >&2
    exit 77
  done
}

# Ends the script with the verdict of every check run.
end_of_checks() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
