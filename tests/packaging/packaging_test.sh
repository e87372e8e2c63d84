#!/bin/sh
# Checks what an operator gets: the programs and manual pages installed into a
# prefix and working from there, and the Debian package built by debian/rules
# from a copy of the source tree.
#
# Usage: packaging_test.sh install|package SOURCE_DIR BUILD_DIR CMAKE VERSION
# Exits 77 (skipped) when a tool it needs is missing, except under CI, where
# every tool must be there.
set -eu

what=$1 source=$2 build=$3 cmake=$4 version=$5
# Every run below that needs a clock sets its own. A time-faking library
# preloaded from outside (the whole suite run under faketime) would shift
# those clocks, and man's sandbox refuses the library's shared memory.
unset LD_PRELOAD FAKETIME FAKETIME_SHARED FAKETIME_DONT_FAKE_MONOTONIC

work=$(mktemp -d "${TMPDIR:-/tmp}/packaging-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

. "${0%/*}/checks.sh"

# The file holds exactly the lines given, each ended by CR LF.
expect_lines() {
  file=$1
  shift
  printf '%s\r\n' "$@" >"$work/expected"
  if ! cmp -s "$work/expected" "$file"; then
    fail "$file differs from what was expected:"
    od -c "$file" >&2 || true
  fi
}

# man renders the page with no message at all, as the distribution checks it.
renders_cleanly() {
  page=$1
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" >/dev/null 2>"$work/man.err" ||
    fail "man could not render $page"
  if [ -s "$work/man.err" ]; then
    fail "man warns about $page:"
    cat "$work/man.err" >&2
  fi
}

# The pages as man shows them hold the names of the user record's fields,
# @STATE@ and @MEMO2@, as written.
pages_keep_field_names() {
  mandir=$1
  for program in tarvendo ruskelby; do
    LC_ALL=C.UTF-8 man --nh --nj -l "$mandir/$program.1.gz" 2>/dev/null |
      sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g' | tr -s ' \n' '  ' >"$work/$program.txt"
    for words in '1 the @STATE@ field;' '2 the @MEMO2@ field.' \
                 'A value of exactly 1 selects @STATE@; any other value from 1 to 2, such as 1.5, selects @MEMO2@.'; do
      grep -qF -- "$words" "$work/$program.txt" ||
        fail "$mandir/$program.1.gz does not show \"$words\""
    done
  done
}

# The operator's examples in DOCDIR/examples, naming the programs in BINDIR:
# the systemd units pass systemd-analyze, the logrotate file logrotate, and
# a rotation keeps the logs' bytes and leaves the rotated ones alone.
check_examples() {
  docdir=$1 bindir=$2 root=${3:-}
  examples=$docdir/examples
  for file in README crontab logrotate tarvendo@.service tarvendo@.timer; do
    [ -f "$examples/$file" ] || fail "$examples/$file is not installed"
  done
  # The runner of the batch file is a program of the package, not a copy.
  [ -e "$examples/run-dos" ] && fail "$examples/run-dos is installed beside the program"
  [ -x "$root$bindir/prescan-run-dos" ] || fail "$bindir/prescan-run-dos is not installed"
  if grep -n '@BBS_[A-Z_]*@\|/usr/local/bin/tarvendo' "$examples"/* >"$work/stray"; then
    fail "the examples in $examples keep a placeholder or name another directory:"
    cat "$work/stray" >&2
  fi
  grep -qF "$bindir/tarvendo 1 " "$examples/tarvendo@.service" ||
    fail "tarvendo@.service does not call $bindir/tarvendo"
  grep -qF "exec $bindir/prescan-run-dos " "$examples/tarvendo@.service" ||
    fail "tarvendo@.service does not call $bindir/prescan-run-dos"
  grep -q '^TimeoutStartSec=' "$examples/tarvendo@.service" ||
    fail "tarvendo@.service has no start timeout"

  units=$work/units-$(basename "$bindir")
  mkdir -p "$units"
  cp "$examples/tarvendo@.service" "$examples/tarvendo@.timer" "$units/"
  # The units run the installed program; its page is the timer's documentation.
  sed -i "s|$bindir/|$root$bindir/|g" "$units/tarvendo@.service"
  MANPATH=$docdir/../../man systemd-analyze verify \
    "$units/tarvendo@srv-bbs.service" "$units/tarvendo@srv-bbs.timer" >"$work/units.log" 2>&1 ||
    { cat "$work/units.log" >&2; fail "systemd-analyze does not pass the units in $examples"; }
  [ -s "$work/units.log" ] && { cat "$work/units.log" >&2; fail "systemd-analyze warns about the units"; }

  home=$work/rotated-$(basename "$bindir")
  mkdir -p "$home"
  printf '      * PRESCAN Status Changed to `PM'"'"'\r\n' >"$home/Activity.001"
  printf -- '-----\r\n09:15 Tarvendo Version 1.2 on 24-02-93\r\n' >"$home/Error.log"
  printf 'old\r\n' >"$home/Activity.001.1"
  # A second node's log and an error log as DOS spells them.
  printf '      * PRESCAN Status Changed to `AM'"'"'\r\n' >"$home/ACTIVITY.002"
  printf -- '-----\r\n12:05 Tarvendo\r\n' >"$home/ERROR.LOG"
  cp "$home/Activity.001" "$work/activity.before"
  cp "$home/Error.log" "$work/error.before"
  cp "$home/ACTIVITY.002" "$work/dos-activity.before"
  cp "$home/ERROR.LOG" "$work/dos-error.before"
  sed "s|/srv/bbs|$home|g" "$examples/logrotate" >"$work/logrotate.conf"
  chmod 644 "$work/logrotate.conf"
  logrotate -d -s "$work/logrotate.state" "$work/logrotate.conf" >"$work/logrotate.log" 2>&1 ||
    { cat "$work/logrotate.log" >&2; fail "logrotate -d refuses $examples/logrotate"; }
  grep -q '^error' "$work/logrotate.log" && { cat "$work/logrotate.log" >&2; fail "logrotate -d reports errors"; }
  logrotate -f -s "$work/logrotate.state" "$work/logrotate.conf" >>"$work/logrotate.log" 2>&1 ||
    { cat "$work/logrotate.log" >&2; fail "logrotate cannot rotate by $examples/logrotate"; }
  cmp -s "$work/activity.before" "$home/Activity.001.1" ||
    fail "the rotated activity log is not the log as it was, CR LF and all"
  cmp -s "$work/error.before" "$home/Error.log.1" ||
    fail "the rotated Error.log is not the log as it was"
  cmp -s "$work/dos-activity.before" "$home/ACTIVITY.002.1" ||
    fail "the activity log named ACTIVITY.002 was not rotated"
  cmp -s "$work/dos-error.before" "$home/ERROR.LOG.1" ||
    fail "the error log named ERROR.LOG was not rotated"
  [ "$(cat "$home/Activity.001.2")" = "$(printf 'old\r')" ] ||
    fail "an earlier rotation was not kept as the second"
  [ -e "$home/Activity.001.1.1" ] && fail "logrotate rotated a rotated log"
  rm -rf "$home"
}

check_install() {
  need man faketime readelf zcat systemd-analyze logrotate
  "$source/tests/support/tidy-clock-segments"
  prefix=$work/prefix
  "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; return; }

  for program in tarvendo ruskelby prescan-run-dos; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
    page=$prefix/share/man/man1/$program.1.gz
    [ -f "$page" ] || { fail "share/man/man1/$program.1.gz is not installed"; continue; }
    # The search path man derives from PATH, as an operator's shell has it.
    found=$(env -u MANPATH PATH="$prefix/bin:$PATH" man -w "$program" 2>&1) ||
      fail "man does not find $program: $found"
    [ "$found" = "$page" ] || fail "man finds $program at $found instead of $page"
    renders_cleanly "$page"
  done
  pages_name_bindir "$prefix/share/man/man1" "$prefix/bin"
  pages_keep_field_names "$prefix/share/man/man1"
  check_examples "$prefix/share/doc/prescan-tools" "$prefix/bin"
  check_stripped_install

  # The README's sample run, on the installed programs, in a morning: Ann
  # Smith and Fay Green asked for the morning in the @STATE@ field, Dee & Del
  # did too but his name may not stand in a batch line; Bob Jones, on node 1,
  # moves from PM to NO.
  before=$failures
  faketime '2026-03-02 09:30:00' "$source/examples/run-sample" "$prefix/bin" \
    >"$work/sample.out" 2>&1 || fail "examples/run-sample failed"
  tr -d '\r\036' <"$work/sample.out" >"$work/sample.txt"
  for line in '== Tarvendo exit status: 0' 'TomCat Ann Smith /PreScan' \
              'AM PreScan Required for Ann Smith' 'TomCat Fay Green /PreScan' \
              'AM PreScan Required for Fay Green' 'AM PreScan Refused for Dee & Del' \
              '== Ruskelby exit status: 0' \
              'Current Caller is Bob Jones from Leeds' \
              "      * PRESCAN Status Changed to \`NO'"; do
    grep -qxF -- "$line" "$work/sample.txt" || fail "the sample run does not show: $line"
  done
  [ "$failures" -eq "$before" ] || cat "$work/sample.out" >&2

  # HOMEPATH as a DOS user would write it, on a home whose files carry the
  # upper-case DOS names.
  home=$work/DOSHOME
  mkdir "$home"
  cp -R "$source/examples/sample-bbs/." "$home/"
  mv "$home/ConfDesc.dat" "$home/CONFDESC.DAT"
  mv "$home/Data" "$home/DATA"
  mv "$home/DATA/AllUsers.dat" "$home/DATA/ALLUSERS.DAT"
  dos_home=$(printf '%s\\' "$home" | tr '/' '\\')
  status=0
  WCNODEID=7 HOMEPATH=$dos_home faketime '2026-03-02 15:00:00' \
    "$prefix/bin/tarvendo" 2 </dev/null >"$work/dos.out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { fail "tarvendo on $dos_home ended with status $status"; cat "$work/dos.out" >&2; }
  expect_lines "$home/PreScan.bat" '@Echo Off' 'TomCat Ann Smith /PreScan'
  expect_lines "$home/Activity.007" '      * PreScanned TomCat Packets Requested by 1 Callers'

  check_crontab "$prefix"
  check_node_call "$prefix"
}

# The examples of the installed pages call the programs where they are: the
# node's call of Ruskelby by its full path, the crontab's PATH with their
# directory and /usr/local/bin, where the operator's own commands go, before
# cron's own PATH, which has the system's directories.
pages_name_bindir() {
  mandir=$1 bindir=$2
  case $bindir in
    /usr/local/bin | /usr/bin | /bin) cron_path=/usr/local/bin:/usr/bin:/bin ;;
    *) cron_path=$bindir:/usr/local/bin:/usr/bin:/bin ;;
  esac
  call=$(zcat "$mandir/ruskelby.1.gz" | sed -n 's/^UNIX .* \([^ ]*\) 1$/\1/p')
  [ "$call" = "$bindir/ruskelby" ] || fail "ruskelby.1 calls '$call', not $bindir/ruskelby"
  path=$(zcat "$mandir/tarvendo.1.gz" | sed -n 's/^PATH=//p')
  [ "$path" = "$cron_path" ] || fail "tarvendo.1's crontab has PATH=$path, not $cron_path"
  if zcat "$mandir"/*.gz | grep -v '^PATH=' | grep -n '/usr/local\|@BBS_[A-Z_]*@' >"$work/stray"; then
    fail "the pages in $mandir name another directory or keep a placeholder:"
    cat "$work/stray" >&2
  fi
}

# `cmake --install --strip`: the programs lose their symbol tables and still
# run (a missing argument gives the usage text and status 2).
check_stripped_install() {
  stripped=$work/stripped
  "$cmake" --install "$build" --prefix "$stripped" --strip >"$work/strip.log" ||
    { cat "$work/strip.log" >&2; fail "cmake --install --strip failed"; return; }
  for program in tarvendo ruskelby; do
    if readelf -S "$prefix/bin/$program" | grep -q ' \.symtab '; then :; else
      fail "the plain install's $program has no symbol table, so --strip is not seen"
    fi
    if readelf -S "$stripped/bin/$program" | grep -q ' \.symtab '; then
      fail "cmake --install --strip left the symbol table in $program"
    fi
    status=0
    "$stripped/bin/$program" </dev/null >/dev/null 2>&1 || status=$?
    [ "$status" -eq 2 ] || fail "the stripped $program ended with $status on no argument, not 2"
  done
}

# The crontab line of docs/operating.md and of the installed manual page, run as
# cron would on copies of the sample BBS, with a stand-in for prescan-run-dos:
# it must run the batch file after a normal end that left one, and only then,
# whatever the case of its name; end with 0 when nobody asked; and keep the
# screen copy private, outside the home.
crontab_job() {
  grep -E '^ *[0-9*][0-9,*/-]* [0-9,*/-]+ [0-9,*/-]+ [0-9,*/-]+ [0-9,*/-]+ ' "$1" |
    sed -E 's/\\-/-/g; s/^ *([^ ]+ +){5}//'
}

check_crontab() {
  prefix=$1
  mkdir -p "$work/stub"
  # prescan-run-dos as the crontab finds it: the stand-in's place comes first.
  printf '#!/bin/sh\necho "$@" >>"%s"\nexit "${RUN_DOS_STATUS:-0}"\n' "$work/run-dos.calls" \
    >"$work/stub/prescan-run-dos"
  chmod 755 "$work/stub/prescan-run-dos"
  zcat "$prefix/share/man/man1/tarvendo.1.gz" >"$work/tarvendo.1"
  for document in "$source/docs/operating.md" "$work/tarvendo.1" \
                  "$prefix/share/doc/prescan-tools/examples/crontab"; do
    job=$(crontab_job "$document")
    if [ "$(printf '%s\n' "$job" | grep -c .)" -ne 1 ]; then
      fail "$document shows not exactly one crontab line: $job"
      continue
    fi
    check_crontab_job "$prefix" "$job" "$(basename "$document")"
  done
}

# A home for the crontab line: the sample BBS with the batch file of an
# earlier run, under the names Tarvendo writes or, on a tree written by DOS,
# in capitals.
cron_home() {
  home=$1 names=$2
  mkdir "$home"
  cp -R "$source/examples/sample-bbs/." "$home/"
  batch=PreScan.bat
  if [ "$names" = dos ]; then
    mv "$home/ConfDesc.dat" "$home/CONFDESC.DAT"
    mv "$home/Data" "$home/DATA"
    mv "$home/DATA/AllUsers.dat" "$home/DATA/ALLUSERS.DAT"
    batch=PRESCAN.BAT
  fi
  printf '@Echo Off\r\nTomCat Old Request /PreScan\r\n' >"$home/$batch"
}

check_crontab_job() {
  prefix=$1 job=$2 document=$3
  # setup: the names of the home, the change made to it, the batch file that
  # prescan-run-dos must be called on ("-": not called), the status the line
  # must end with ("stop": any but 0)
  for setup in 'own:requests:PreScan.bat:0' 'own:nobody-asked:-:0' 'own:stop:-:stop' \
               'own:door-fails:PreScan.bat:1' \
               'dos:requests:PRESCAN.BAT:0' 'dos:nobody-asked:-:0' 'dos:stop:-:stop'; do
    names=${setup%%:*} rest=${setup#*:}
    name=${rest%%:*} rest=${rest#*:}
    called=${rest%%:*} expected=${rest#*:}
    home=$work/cron-$document-$names-$name
    logs=$work/cron-logs-$document-$names-$name
    cron_home "$home" "$names"
    mkdir -m 0700 "$logs"
    users=$(find "$home" -iname allusers.dat)
    run_dos_status=0
    case $name in
      nobody-asked) head -c 100 "$source/examples/sample-bbs/Data/AllUsers.dat" >"$users" ;;
      stop) find "$home" -maxdepth 1 -iname confdesc.dat -exec rm {} + ;;
      door-fails) run_dos_status=1 ;;
    esac
    rm -f "$work/run-dos.calls"
    command=$(printf '%s\n' "$job" | sed "s|/srv/bbs|$home|g; s|/var/log/prescan-tools|$logs|g")
    status=0
    env -i WCNODEID=1 HOMEPATH="$home/" PATH="$work/stub:$prefix/bin:/usr/bin:/bin" \
      RUN_DOS_STATUS=$run_dos_status \
      faketime '2026-03-02 00:05:00' sh -c "$command" </dev/null >/dev/null 2>&1 || status=$?
    label="$document, $names names, $name"
    case $expected in
      stop) [ "$status" -ne 0 ] || fail "crontab line of $label ended with status 0" ;;
      *) [ "$status" -eq "$expected" ] ||
           fail "crontab line of $label ended with status $status, not $expected" ;;
    esac
    if [ "$called" != - ]; then
      [ "$(cat "$work/run-dos.calls" 2>/dev/null)" = "$called" ] ||
        fail "crontab line of $label: prescan-run-dos was not called on $called alone"
      expect_lines "$home/$called" '@Echo Off' 'TomCat Ann Smith /PreScan' \
        'TomCat Fay Green /PreScan'
    elif [ -e "$work/run-dos.calls" ]; then
      fail "crontab line of $label: prescan-run-dos was called"
    fi
    # The screen copy lives outside the home, readable by its owner alone.
    find "$home" -iname 'tarvendo.out' | grep -q . && fail "crontab line of $label wrote into the home"
    copy=$logs/Tarvendo.out
    if [ ! -f "$copy" ]; then
      fail "crontab line of $label left no screen copy in the log folder"
    elif [ "$(stat -c %a "$copy")" != 600 ]; then
      fail "crontab line of $label left the screen copy with mode $(stat -c %a "$copy")"
    fi
  done
}

# The node batch file's call of Ruskelby in docs/operating.md and the installed
# manual page, as the emulator would start it once DOS has put in the node
# number.
check_node_call() {
  prefix=$1
  zcat "$prefix/share/man/man1/ruskelby.1.gz" >"$work/ruskelby.1"
  for document in "$source/docs/operating.md" "$work/ruskelby.1"; do
    call=$(grep -E '^ *UNIX ' "$document" | sed -E 's/\\-/-/g; s/^ *UNIX //')
    if [ "$(printf '%s\n' "$call" | grep -c .)" -ne 1 ]; then
      fail "$document shows not exactly one call of Ruskelby: $call"
      continue
    fi
    home=$work/node-$(basename "$document")
    mkdir "$home"
    cp -R "$source/examples/sample-bbs/." "$home/"
    command=$(printf '%s\n' "$call" |
                sed "s|%WCNODEID%|1|g; s|/srv/bbs|$home|g; s|/usr/local/bin/|$prefix/bin/|g")
    status=0
    env -i PATH=/usr/bin:/bin sh -c "$command" </dev/null >/dev/null 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "the call of Ruskelby in $document ended with status $status"
    expect_lines "$home/Activity.001" "      * PRESCAN Status Changed to \`NO'"
  done
}

# The tree as the version control has it (tracked and new files, no build
# trees), so that the package build writes nothing into the source.
copy_tree() {
  from=$1 to=$2
  mkdir -p "$to"
  if command -v git >/dev/null 2>&1 && git -C "$from" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$from" ls-files -z --cached --others --exclude-standard |
      (cd "$from" && xargs -0 sh -c 'for f; do [ -e "$f" ] && cp -P --parents "$f" "$0"; done' "$to")
  else
    tar -C "$from" --exclude='./build*' -cf - . | tar -C "$to" -xf -
  fi
}

check_package() {
  need dpkg-buildpackage dpkg-source dh dpkg-deb lintian man readelf systemd-analyze logrotate
  arch=$(dpkg --print-architecture)
  tree=$work/src/prescan-tools-$version
  copy_tree "$source" "$tree"
  # The source package first, while the copy is clean: its lint checks
  # debian/ itself (control, rules, the DEP-5 copyright).
  tar -C "$work/src" --exclude="prescan-tools-$version/debian" \
    -czf "$work/src/prescan-tools_$version.orig.tar.gz" "prescan-tools-$version"
  (cd "$work/src" && dpkg-source -b "prescan-tools-$version") >"$work/source.log" 2>&1 ||
    { cat "$work/source.log" >&2; fail "dpkg-source -b failed"; return; }
  (cd "$tree" && DEB_BUILD_OPTIONS="parallel=$("$source/tests/support/nested-jobs")" dpkg-buildpackage -us -uc -b) \
    >"$work/build.log" 2>&1 || { tail -40 "$work/build.log" >&2; fail "dpkg-buildpackage failed"; return; }
  deb=$work/src/prescan-tools_${version}-1_$arch.deb
  dbgsym=$work/src/prescan-tools-dbgsym_${version}-1_$arch.deb
  changes=$work/src/prescan-tools_${version}-1_$arch.changes
  for file in "$deb" "$dbgsym" "$changes"; do
    [ -f "$file" ] || { fail "dpkg-buildpackage made no $(basename "$file"): $(ls "$work/src")"; return; }
  done
  echo "package: $(basename "$deb") and $(basename "$dbgsym")"

  dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
  dpkg-deb -c "$dbgsym" | awk '{print $6}' >"$work/dbgsym-contents"
  for file in ./usr/bin/tarvendo ./usr/bin/ruskelby \
              ./usr/share/man/man1/tarvendo.1.gz ./usr/share/man/man1/ruskelby.1.gz \
              ./usr/share/doc/prescan-tools/copyright \
              ./usr/share/doc/prescan-tools/examples/README \
              ./usr/share/doc/prescan-tools/examples/crontab \
              ./usr/share/doc/prescan-tools/examples/logrotate \
              ./usr/share/doc/prescan-tools/examples/tarvendo@.service \
              ./usr/share/doc/prescan-tools/examples/tarvendo@.timer \
              ./usr/bin/prescan-run-dos ./usr/share/man/man1/prescan-run-dos.1.gz; do
    grep -qxF "$file" "$work/contents" || fail "the package lacks $file"
  done

  # The packaged programs run: a bad argument gives the usage text and 2.
  # They are built with the hardening flags: position independent, bound at
  # start, and fortified (the checking variants of the C library's calls).
  dpkg-deb -x "$deb" "$work/root"
  for program in tarvendo ruskelby; do
    binary=$work/root/usr/bin/$program
    status=0
    "$binary" </dev/null >/dev/null 2>&1 || status=$?
    [ "$status" -eq 2 ] || fail "the packaged $program ended with $status on no argument, not 2"
    renders_cleanly "$work/root/usr/share/man/man1/$program.1.gz"
    readelf -h "$binary" | grep -q 'Type: *DYN' || fail "the packaged $program is not position independent"
    readelf -d "$binary" | grep -q 'BIND_NOW' || fail "the packaged $program is not bound at start"
    readelf --dyn-syms -W "$binary" | grep -q '__[a-z]*_chk@' ||
      fail "the packaged $program calls no fortified function"
    readelf -S "$binary" | grep -q ' \.symtab ' && fail "the packaged $program is not stripped"
    # Its debug symbols are in the other package, under its build id.
    id=$(readelf -n "$binary" | sed -n 's/.*Build ID: *//p')
    grep -qxF "./usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug" \
      "$work/dbgsym-contents" ||
      fail "the debug-symbols package lacks $program (build id $id)"
  done
  renders_cleanly "$work/root/usr/share/man/man1/prescan-run-dos.1.gz"
  status=0
  sh "$work/root/usr/bin/prescan-run-dos" </dev/null >/dev/null 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "the packaged prescan-run-dos ended with $status on no argument, not 2"
  pages_name_bindir "$work/root/usr/share/man/man1" /usr/bin
  pages_keep_field_names "$work/root/usr/share/man/man1"
  check_examples "$work/root/usr/share/doc/prescan-tools" /usr/bin "$work/root"
  cmp -s "$source/debian/copyright" "$work/root/usr/share/doc/prescan-tools/copyright" ||
    fail "the package's copyright is not debian/copyright"

  # Every tag counts, down to the pedantic ones: none is expected.
  status=0
  lintian --pedantic --display-info --display-experimental --fail-on error,warning,info,pedantic \
    "$changes" >"$work/lintian.out" 2>&1 || status=$?
  grep -v 'running with root privileges' "$work/lintian.out" >&2 || true
  [ "$status" -eq 0 ] || fail "lintian reports tags on $(basename "$changes")"
  # The source package cannot name a homepage or a download site to watch,
  # which the project has not: only those informational tags are let pass.
  status=0
  lintian --pedantic --display-info --fail-on error,warning "$work/src/prescan-tools_$version-1.dsc" \
    >"$work/lintian-source.out" 2>&1 || status=$?
  grep -v 'running with root privileges' "$work/lintian-source.out" >&2 || true
  [ "$status" -eq 0 ] || fail "lintian reports errors or warnings on the source package"
  if grep -E '^[IP]: ' "$work/lintian-source.out" |
       grep -qvE ' (debian-watch-file-is-missing|no-homepage-field)$'; then
    fail "lintian reports other tags on the source package"
  fi
}

case $what in
  install) check_install ;;
  package) check_package ;;
  *) echo "unknown check: $what" >&2; exit 2 ;;
esac

end_of_checks
