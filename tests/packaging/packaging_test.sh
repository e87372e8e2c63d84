#!/bin/sh
# Checks what an operator gets: the programs and manual pages installed into a
# prefix and working from there, and the Debian package built from the same
# rules.
#
# Usage: packaging_test.sh install|package SOURCE_DIR BUILD_DIR CMAKE CPACK
# Exits 77 (skipped) when a tool it needs is missing, except under CI, where
# every tool must be there.
set -eu

what=$1 source=$2 build=$3 cmake=$4 cpack=$5

work=$(mktemp -d "${TMPDIR:-/tmp}/packaging-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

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

check_install() {
  need man faketime
  prefix=$work/prefix
  "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; return; }

  for program in tarvendo ruskelby; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
    page=$prefix/share/man/man1/$program.1.gz
    [ -f "$page" ] || { fail "share/man/man1/$program.1.gz is not installed"; continue; }
    # The search path man derives from PATH, as an operator's shell has it.
    found=$(env -u MANPATH PATH="$prefix/bin:$PATH" man -w "$program" 2>&1) ||
      fail "man does not find $program: $found"
    [ "$found" = "$page" ] || fail "man finds $program at $found instead of $page"
    renders_cleanly "$page"
  done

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
              'AM PreScan Required for Fay Green' '== Ruskelby exit status: 0' \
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

# The crontab line of the README and of the manual page, run as cron would
# on a copy of the sample BBS, with run-dos standing in for the emulator: it
# must run the batch file after a normal end that left one, and only then.
crontab_job() {
  grep -E '^ *[0-9*][0-9,*/-]* [0-9,*/-]+ [0-9,*/-]+ [0-9,*/-]+ [0-9,*/-]+ ' "$1" |
    sed -E 's/\\-/-/g; s/^ *([^ ]+ +){5}//'
}

check_crontab() {
  prefix=$1
  mkdir -p "$work/stub"
  printf '#!/bin/sh\necho "$@" >>"%s"\n' "$work/run-dos.calls" >"$work/stub/run-dos"
  chmod 755 "$work/stub/run-dos"
  for document in "$source/README.md" "$source/docs/man/tarvendo.1"; do
    job=$(crontab_job "$document")
    if [ "$(printf '%s\n' "$job" | grep -c .)" -ne 1 ]; then
      fail "$document shows not exactly one crontab line: $job"
      continue
    fi
    check_crontab_job "$prefix" "$job" "$(basename "$document")"
  done
}

check_crontab_job() {
  prefix=$1 job=$2 document=$3
  # setup: the change made to the sample home; whether run-dos must be called
  for setup in 'requests:yes' 'nobody-asked:no' 'stop:no'; do
    name=${setup%%:*} called=${setup#*:}
    home=$work/cron-$document-$name
    mkdir "$home"
    cp -R "$source/examples/sample-bbs/." "$home/"
    printf '@Echo Off\r\nTomCat Old Request /PreScan\r\n' >"$home/PreScan.bat"
    case $name in
      nobody-asked) head -c 100 "$source/examples/sample-bbs/Data/AllUsers.dat" \
                      >"$home/Data/AllUsers.dat" ;;
      stop) rm "$home/ConfDesc.dat" ;;
    esac
    rm -f "$work/run-dos.calls"
    command=$(printf '%s\n' "$job" | sed "s|/srv/bbs|$home|g")
    env -i WCNODEID=1 HOMEPATH="$home/" PATH="$prefix/bin:$work/stub:/usr/bin:/bin" \
      faketime '2026-03-02 00:05:00' sh -c "$command" </dev/null >/dev/null 2>&1 || true
    if [ "$called" = yes ]; then
      [ "$(cat "$work/run-dos.calls" 2>/dev/null)" = PreScan.bat ] ||
        fail "crontab line of $document, $name: run-dos was not called on PreScan.bat"
      expect_lines "$home/PreScan.bat" '@Echo Off' 'TomCat Ann Smith /PreScan' \
        'TomCat Fay Green /PreScan'
    elif [ -e "$work/run-dos.calls" ]; then
      fail "crontab line of $document, $name: run-dos was called"
    fi
  done
}

# The node batch file's call of Ruskelby in the README and the manual page,
# as the emulator would start it once DOS has put in the node number.
check_node_call() {
  prefix=$1
  for document in "$source/README.md" "$source/docs/man/ruskelby.1"; do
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

check_package() {
  need dpkg-deb lintian man
  "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; return; }
  set -- "$work"/*.deb
  [ "$#" -eq 1 ] && [ -f "$1" ] || { fail "cpack made no single .deb: $*"; return; }
  deb=$1
  echo "package: $(basename "$deb")"

  dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
  for file in ./usr/bin/tarvendo ./usr/bin/ruskelby \
              ./usr/share/man/man1/tarvendo.1.gz ./usr/share/man/man1/ruskelby.1.gz \
              ./usr/share/doc/prescan-tools/copyright; do
    grep -qxF "$file" "$work/contents" || fail "the package lacks $file"
  done

  # The packaged programs run: a bad argument gives the usage text and 2.
  dpkg-deb -x "$deb" "$work/root"
  for program in tarvendo ruskelby; do
    status=0
    "$work/root/usr/bin/$program" </dev/null >/dev/null 2>&1 || status=$?
    [ "$status" -eq 2 ] || fail "the packaged $program ended with $status on no argument, not 2"
    renders_cleanly "$work/root/usr/share/man/man1/$program.1.gz"
  done

  # Errors fail the test; warnings are shown and belong in the README.
  status=0
  lintian --fail-on error "$deb" >"$work/lintian.out" 2>&1 || status=$?
  grep -v 'running with root privileges' "$work/lintian.out" >&2 || true
  [ "$status" -eq 0 ] || fail "lintian reports errors on $(basename "$deb")"
}

case $what in
  install) check_install ;;
  package) check_package ;;
  *) echo "unknown check: $what" >&2; exit 2 ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
