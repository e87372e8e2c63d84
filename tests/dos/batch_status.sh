# Sourced by the DOSBox tests: the lines of a DOS batch that note the exit
# status of the command before them in a file. IF ERRORLEVEL N holds for a
# status of N and above, so the lines from 0 upwards leave the exact one in
# a variable (DOSBox's shell opens a redirection of an IF line even when the
# condition fails, so only the last line writes).
# Usage: status_lines FILE [HIGHEST]
status_lines() {
  local file=$1 highest=${2:-15} n
  printf 'SET ST=higher\r\n'
  for ((n = highest; n >= 0; n--)); do
    printf 'IF NOT ERRORLEVEL %d SET ST=%d\r\n' "$((n + 1))" "$n"
  done
  printf 'IF ERRORLEVEL %d SET ST=higher\r\n' "$((highest + 1))"
  printf 'ECHO %%ST%% >%s\r\n' "$file"
}
