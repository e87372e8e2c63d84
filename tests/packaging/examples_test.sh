#!/bin/sh
# Runs the operator's examples as installed, in a BBS home that another user
# may write in, and the installed prescan-run-dos in DOSBox.
#
# links: the crontab line (of the examples, docs/operating.md and the page), the
# service's command and the logrotate file, each run as root in a home of
# mode 0777 where `nobody` has put a link at every name that the example or
# the programs it runs touch. Nothing outside the home may change, and the
# screen copy may not be readable by others.
# run-dos: prescan-run-dos with and without a door, with a door that is a
# batch file, with a batch file that is another user's link, and with a
# DOSBox that fails or ends before the batch file's end.
#
# Usage: examples_test.sh links|run-dos SOURCE_DIR BUILD_DIR CMAKE DOOR
# DOOR is the TOMCAT.COM stand-in, or empty when the build had no nasm.
# Exits 77 (skipped) when a tool it needs is missing, except under CI.
# KEEP_WORK=1 keeps the work folder for a look after a failure.
set -eu
unset LD_PRELOAD FAKETIME

what=$1 source=$2 build=$3 cmake=$4 door=${5:-}

# The programs run from an install into a folder that `nobody` may enter,
# whatever the modes of the folders above the build tree.
work=$(mktemp -d /tmp/examples-test.XXXXXX)
chmod 0755 "$work"
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

. "${0%/*}/checks.sh"

need setpriv dosbox zcat logrotate
if [ -z "$door" ] || [ ! -f "$door" ]; then
  [ -n "${CI:-}" ] && { echo "FAIL: no TOMCAT.COM stand-in (nasm is missing)" >&2; exit 1; }
  echo "SKIP: no TOMCAT.COM stand-in (nasm is missing)" >&2
  exit 77
fi
[ "$(id -u)" -eq 0 ] || { echo "SKIP: must run as root, to plant as nobody" >&2; exit 77; }

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; echo "FAIL: cmake --install failed" >&2; exit 1; }
examples=$prefix/share/doc/prescan-tools/examples
run_dos=$prefix/bin/prescan-run-dos

as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }

# A copy of the sample BBS with the door, in a home that all may write.
make_home() {
  home=$1
  mkdir "$home"
  cp -R "$source/examples/sample-bbs/." "$home/"
  cp "$door" "$home/TOMCAT.COM"
  chmod 0777 "$home"
}

# Outside the home: files a planted link may aim at, a folder that one may
# aim at, and names that do not exist yet, where a dangling link would
# create a file.
make_outside() {
  outside=$1
  mkdir -p "$outside/folder"
  for file in screen batch new log error users config; do
    printf 'the bytes of %s, not to be changed\n' "$file" >"$outside/$file"
  done
  chmod 0600 "$outside/users"
}

# Every file and folder under the folder: its name, type, mode, size, links,
# time of change and contents.
snapshot() {
  find "$1" -printf '%P %y %m %s %n %T@\n' | sort
  find "$1" -type f -exec sha256sum {} + | sort
}

# `nobody` puts his links, each NAME:TARGET, at the names that the example
# itself touches (the screen copy of old, the emulator's settings in a $HOME
# that is the home, the rotated logs), and in the second set also at those
# the programs write, in every spelling the run tries. The programs refuse
# the second set and stop; the first lets the run go through to DOSBox.
example_names='Tarvendo.out:screen .config:folder .dosbox:folder
  Activity.001.1:missing-rotated Error.log.1:missing-rotated-error ERROR.LOG:missing-error'
program_names='PreScan.new:new PRESCAN.BAT:batch Activity.001:log ACTIVITY.001:log Error.log:error'
plant() {
  home=$1 outside=$2 names=$3
  for pair in $names; do
    as_nobody ln -s "$outside/${pair#*:}" "$home/${pair%%:*}" ||
      fail "nobody could not plant a link at ${pair%%:*}"
  done
}

# run_example LABEL NAMES COMMAND: the command run as root in a fresh home
# where those names are planted, with the log folder outside it; checks that
# nothing outside changed.
run_example() {
  label=$1 names=$2 command=$3
  case_dir=$work/$(echo "$label" | tr -c 'A-Za-z0-9\n' '-')
  mkdir "$case_dir"
  home=$case_dir/home outside=$case_dir/outside logs=$case_dir/logs
  make_home "$home"
  make_outside "$outside"
  mkdir -m 0700 "$logs"
  plant "$home" "$outside" "$names"
  snapshot "$outside" >"$case_dir/before"
  command=$(printf '%s\n' "$command" |
              sed "s|/srv/bbs|$home|g; s|/var/log/prescan-tools|$logs|g")
  status=0
  # The operator keeps this home open on purpose and says so; otherwise
  # Tarvendo would stop before the links are ever reached.
  (cd "$home" && env -i HOME="$home" WCNODEID=1 HOMEPATH="$home/" BBS_SHARED_HOME=accept \
     PATH="$prefix/bin:/usr/bin:/bin:/usr/sbin" sh -c "$command") \
    </dev/null >"$case_dir/out" 2>"$case_dir/err" || status=$?
  snapshot "$outside" >"$case_dir/after"
  if ! cmp -s "$case_dir/before" "$case_dir/after"; then
    fail "$label changed what is outside the home (status $status):"
    diff "$case_dir/before" "$case_dir/after" >&2 || true
    cat "$case_dir/err" >&2
  else
    echo "$label: status $status, nothing outside the home changed"
  fi
}

check_links() {
  for document in "$examples/crontab" "$source/docs/operating.md" "$prefix/share/man/man1/tarvendo.1.gz"; do
    case $document in
      *.gz) zcat "$document" >"$work/page" && document=$work/page ;;
    esac
    job=$(grep -E '^ *[0-9*][0-9,*/-]* [0-9,*/-]+ [0-9,*/-]+ [0-9,*/-]+ [0-9,*/-]+ ' "$document" |
            sed -E 's/\\-/-/g; s/^ *([^ ]+ +){5}//')
    name=$(basename "$document")
    run_example "crontab line of $name, every name" "$example_names $program_names" "$job"
    run_example "crontab line of $name" "$example_names" "$job"
    [ "$status" -eq 0 ] || { fail "the crontab line of $name ended with $status"; cat "$case_dir/err" >&2; }
    [ -s "$home/TAILS.TXT" ] || fail "the crontab line of $name did not run the batch file"
    copy=$logs/Tarvendo.out
    if [ ! -f "$copy" ]; then
      fail "the crontab line of $name left no screen copy"
    elif [ "$(stat -c %a "$copy")" != 600 ]; then
      fail "the screen copy of $name has mode $(stat -c %a "$copy"), not 600"
    fi
    as_nobody cat "$copy" >/dev/null 2>&1 && fail "nobody can read the screen copy"
  done

  # The service's command, as systemd runs it: %f is the home, $$ a dollar.
  service=$(sed -n 's/^ExecStart=\/bin\/sh -c //p' "$examples/tarvendo@.service" |
              sed "s/^'//; s/'\$//; s/\\\$\\\$/\$/g; s|%f|/srv/bbs|g")
  [ -n "$service" ] || fail "tarvendo@.service has no ExecStart=/bin/sh -c line"
  run_example "service, every name" "$example_names $program_names" "$service"
  run_example "service" "$example_names" "$service"
  [ "$status" -eq 0 ] || { fail "the service's command ended with $status"; cat "$case_dir/err" >&2; }
  [ -s "$home/TAILS.TXT" ] || fail "the service's command did not run the batch file"

  # The rotation as logrotate runs it as root, as shipped and with its su
  # line taken in, as an operator of such a home would.
  # The file names the home as @HOME@, which the command fills in with the
  # case's own.
  for variant in shipped su; do
    conf=$work/logrotate-$variant
    case $variant in
      shipped) sed 's|/srv/bbs|@HOME@|g' "$examples/logrotate" >"$conf" ;;
      su) sed 's|/srv/bbs|@HOME@|g; s|^ *# su bbs bbs.*|    su root root|' "$examples/logrotate" >"$conf" ;;
    esac
    grep -q '^ *su root root' "$conf" || [ "$variant" = shipped ] || fail "the logrotate file has no su line"
    run_example "logrotate ($variant)" "$example_names $program_names" \
      "sed 's|@HOME@|/srv/bbs|g' $conf >$conf.conf && chmod 0644 $conf.conf && logrotate -f -s $conf.state $conf.conf"
  done
}

# prescan-run-dos on Tarvendo's batch file in a fresh home: a row of
# (case, status, a word its line must hold); the door's tails tell whether
# DOSBox ran the batch.
check_run_dos() {
  printf '#!/bin/sh\nexit 3\n' >"$work/dosbox-fails"
  printf '#!/bin/sh\nexit 0\n' >"$work/dosbox-ends-early"
  for row in 'door:0:-' 'no-door:1:no door' 'batch-door:1:TOMCAT.BAT, a batch file' \
             'planted-link:1:is not run: it is a link' \
             'planted-batch:1:is not run: it belongs to another user' \
             'open-batch:1:is not run: every user may write it' \
             'dosbox-fails:1:failed with status 3' \
             'dosbox-ends-early:1:ended before'; do
    name=${row%%:*} rest=${row#*:}
    expected=${rest%%:*} words=${rest#*:}
    home=$work/run-dos-$name
    make_home "$home"
    chmod 0755 "$home"
    (cd "$home" && env -i WCNODEID=1 HOMEPATH="$home/" PATH=/usr/bin:/bin "$prefix/bin/tarvendo" 1) \
      </dev/null >/dev/null 2>&1 || fail "$name: tarvendo could not make the batch"
    path=/usr/bin:/bin
    case $name in
      no-door) rm "$home/TOMCAT.COM" ;;
      batch-door) rm "$home/TOMCAT.COM" && printf 'echo %%1>>TAILS.TXT\r\n' >"$home/tomcat.bat" ;;
      planted-link)
        chmod 0777 "$home"
        as_nobody cp "$home/PreScan.bat" "$home/NOBODYS.BAT"
        as_nobody ln -sf NOBODYS.BAT "$home/PreScan.bat" ;;
      open-batch) chmod 0666 "$home/PreScan.bat" ;;
      planted-batch)
        chmod 0777 "$home"
        as_nobody cp "$home/PreScan.bat" "$home/NOBODYS.BAT"
        as_nobody mv -f "$home/NOBODYS.BAT" "$home/PreScan.bat" ;;
      dosbox-*)
        mkdir "$work/$name-bin"
        cp "$work/$name" "$work/$name-bin/dosbox"
        chmod 0755 "$work/$name-bin/dosbox"
        path=$work/$name-bin:$path ;;
    esac
    status=0
    env -i PATH="$path" HOME="$work" "$run_dos" PreScan.bat "$home" \
      </dev/null >"$work/$name.out" 2>"$work/$name.err" || status=$?
    [ "$status" -eq "$expected" ] || fail "prescan-run-dos, $name: status $status, not $expected"
    if [ "$words" = - ]; then
      [ -s "$work/$name.err" ] && { fail "prescan-run-dos, $name: said something"; cat "$work/$name.err" >&2; }
      printf ' Ann Smith /PreScan\r\n Fay Green /PreScan\r\n' >"$work/tails"
      cmp -s "$work/tails" "$home/TAILS.TXT" || fail "prescan-run-dos, $name: the door did not run for each request"
    else
      grep -qF "$words" "$work/$name.err" ||
        { fail "prescan-run-dos, $name: its line does not say \"$words\""; cat "$work/$name.err" >&2; }
      case $name in
        dosbox-*) ;;
        *) [ -e "$home/TAILS.TXT" ] && fail "prescan-run-dos, $name: the batch ran" ;;
      esac
    fi
    echo "prescan-run-dos, $name: status $status"
  done
  [ -e "$work/.config" ] || [ -e "$work/.dosbox" ] && fail "DOSBox wrote its settings into \$HOME"
  true
}

case $what in
  links) check_links ;;
  run-dos) check_run_dos ;;
  *) echo "unknown check: $what" >&2; exit 2 ;;
esac

end_of_checks
