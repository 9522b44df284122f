#!/usr/bin/env bash
# scripts/run with the built simulator and a stand-in program that restarts
# itself as Marovex's update notifier does: it starts its successor detached,
# in a session of its own, and ends. The simulator answers while one of them
# runs and stops after the last; Ctrl+C ends the programs and the simulator.
#
# tst_run.sh CHECKOUT SERVERBOX_SIM RUN_CLOUDCHECK RUN_SETTINGS SETTINGS_DUMP
# The simulator serves on the suite's address of tests/common/testaddresses.h
# and on high ports; every wait is bounded. RUN_CLOUDCHECK, run in the
# program's place with the settings scripts/run wrote for Marovex, fetches
# every archive the update page would download from the run's update cloud
# and passes each through the archive check (tests/scripts/runcloudcheck.cpp).
# RUN_SETTINGS is the helper scripts/run writes the settings with;
# SETTINGS_DUMP lists a settings file as QSettings reads it
# (tests/scripts/settingsdump.cpp).
# The build folder's path holds "," and ";"; one case runs with the cloud's
# port held by another program, one over settings edited by hand, one over
# settings files it must leave as they are, one with a stand-in simulator
# that is slow to be ready or ends at once.
set -euo pipefail
root="$1"
sim="$2"
cloudcheck="$3"
run_settings="$4"
settingsdump="$5"

address="$(sed -n 's/.*X(RunScriptBox, \([0-9]*\), \([0-9]*\)).*/127.0.\1.\2/p' "$root/tests/common/testaddresses.h")"
http_port=18080
ftp_port=12121
cloud_port=18443
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The build folder's path holds "," and ";": the settings scripts/run writes
# (the cloud's certificate is a file under it) must read back whole.
work_root="$(mktemp -d)"
work="$work_root/a run, of; builds"
mkdir -p "$work"
run_pid=
run_status=
listener_pid=
listener_fd=
# Ends what a failed case left: the run's process group (the script, its
# first program, the simulator) and the restarted program.
stop_leftovers() {
    local file
    [ -z "$run_pid" ] || kill -KILL -- "-$run_pid" 2>/dev/null || true
    for file in "$work"/state/*.pid; do
        [ ! -e "$file" ] || kill -KILL "$(cat "$file")" 2>/dev/null || true
    done
    [ -z "$run_pid" ] || wait "$run_pid" 2>/dev/null || true
    run_pid=
}
cleanup() {
    stop_leftovers
    [ -z "$listener_fd" ] || exec {listener_fd}>&-
    [ -z "$listener_pid" ] || kill "$listener_pid" 2>/dev/null || true
    rm -rf "$work_root"
}
trap cleanup EXIT

mkdir -p "$work/build/bin"
ln -s "$sim" "$work/build/bin/serverbox-sim"
ln -s "$run_settings" "$work/build/bin/run-settings"
# "marovex": the first start waits until the simulator answers (the program
# found its box), starts "marovex --update" in a session of its own and ends
# with 0; "marovex --exit N" ends with N at once; "marovex --cloud-check"
# runs RUN_CLOUDCHECK with a data folder of its own (the firmware folder);
# "marovex --hold" notes whether the simulator's web server answered as it
# started ("answered") and runs until the file "end" appears.
# The successor runs until the file "end" appears. "glassel" is the same
# program.
cat > "$work/build/bin/marovex" <<'EOF'
#!/usr/bin/env bash
state="$RUN_TEST_STATE"
note_pid() {
    echo $$ > "$state/$1.pid.new"
    mv "$state/$1.pid.new" "$state/$1.pid"
}
# Notes the process as NAME and runs until the file "end" appears.
run_until_end() {
    note_pid "$1"
    for _ in $(seq 600); do
        [ ! -e "$state/end" ] || exit 0
        sleep 0.1
    done
    exit 1
}
case "${1:-}" in
--exit)
    exit "$2"
    ;;
--cloud-check)
    mkdir -p "$state/data"
    XDG_DATA_HOME="$state/data" exec "$RUN_TEST_CLOUDCHECK"
    ;;
--hold)
    if (exec 3<>"/dev/tcp/$RUN_TEST_ADDRESS/$RUN_TEST_PORT") 2>/dev/null; then
        touch "$state/answered"
    fi
    run_until_end held
    ;;
--update)
    run_until_end successor
    ;;
esac
note_pid first
for _ in $(seq 300); do
    if (exec 3<>"/dev/tcp/$RUN_TEST_ADDRESS/$RUN_TEST_PORT") 2>/dev/null; then
        setsid -f "$0" --update
        exit 0
    fi
    sleep 0.1
done
exit 1
EOF
chmod +x "$work/build/bin/marovex"
cp "$work/build/bin/marovex" "$work/build/bin/glassel"

# Build folders whose simulator is a stand-in, beside the same "marovex":
# "quiet" notes itself and runs without a word until it is stopped, as a
# simulator still starting does; "failing" ends at once, as one that cannot
# serve does.
for stand_in in quiet failing; do
    mkdir -p "$work/$stand_in-build/bin"
    cp "$work/build/bin/marovex" "$work/$stand_in-build/bin/marovex"
    ln -s "$run_settings" "$work/$stand_in-build/bin/run-settings"
done
cat > "$work/quiet-build/bin/serverbox-sim" <<'EOF'
#!/usr/bin/env bash
echo $$ > "$RUN_TEST_STATE/simulator.pid.new"
mv "$RUN_TEST_STATE/simulator.pid.new" "$RUN_TEST_STATE/simulator.pid"
exec sleep 300
EOF
cat > "$work/failing-build/bin/serverbox-sim" <<'EOF'
#!/usr/bin/env bash
echo "serverbox-sim: the stand-in ends at once" >&2
exit 1
EOF
chmod +x "$work/quiet-build/bin/serverbox-sim" "$work/failing-build/bin/serverbox-sim"
# The build folder start_run gives scripts/run.
run_build="$work/build"

# Something listens on the port of the suite's address.
listens() {
    (exec 3<>"/dev/tcp/$address/$1") 2>/dev/null
}

# The simulator's web server.
answers() {
    listens "$http_port"
}

# Running and not a zombie.
alive() {
    local state
    state="$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

# wait_for SECONDS COMMAND...: true once COMMAND is.
wait_for() {
    local tenths=$(($1 * 10))
    shift
    for _ in $(seq "$tenths"); do
        if "$@"; then
            return 0
        fi
        sleep 0.1
    done
    "$@"
}

not() {
    ! "$@"
}

pid_of() {
    cat "$work/state/$1.pid" 2>/dev/null
}

restarted() {
    local first successor
    first="$(pid_of first)" && successor="$(pid_of successor)" && ! alive "$first" && alive "$successor"
}

# start_run [PROGRAM] ARGUMENTS...: scripts/run as a job of its own, with
# fresh state; marovex when no program is named.
# Job control gives it a process group of its own (the terminal's foreground
# group when a user runs it) and leaves SIGINT to it, as a terminal does; a
# plain background command would ignore it.
start_run() {
    local program=marovex
    if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
        program="$1"
        shift
    fi
    stop_leftovers
    rm -rf "$work/state"
    mkdir -p "$work/state"
    set -m
    RUN_TEST_STATE="$work/state" RUN_TEST_ADDRESS="$address" RUN_TEST_PORT="$http_port" \
        RUN_TEST_CLOUDCHECK="$cloudcheck" \
        RUN_TEST_CLOUD_CERTIFICATE="$run_build/run-cloud/$address/cloud-cert.pem" \
        VELTORA_BUILD_DIR="$run_build" VELTORA_RUN_NO_BUILD=1 VELTORA_RUN_ADDRESS="$address" \
        VELTORA_RUN_HTTP_PORT="$http_port" VELTORA_RUN_FTP_PORT="$ftp_port" VELTORA_RUN_CLOUD_PORT="$cloud_port" \
        "$root/scripts/run" "$program" "$@" > "$work/run.log" 2>&1 &
    run_pid=$!
    set +m
}

# finish_run: sets run_status to the exit status of scripts/run, which has
# ended.
finish_run() {
    run_status=0
    wait "$run_pid" || run_status=$?
    run_pid=
}

show_log() {
    sed 's/^/    run: /' "$work/run.log" >&2
}

restart_keeps_simulator() {
    start_run
    if ! wait_for 30 restarted; then
        fail "restart: the program did not restart itself"
        show_log
        return
    fi
    # The first program has ended; for a while the run must stay.
    for _ in $(seq 10); do
        if ! alive "$run_pid" || ! answers; then
            fail "restart: the simulator stopped with the first program"
            show_log
            return
        fi
        sleep 0.1
    done
    touch "$work/state/end"
    if ! wait_for 15 not alive "$run_pid"; then
        fail "restart: scripts/run did not end after the last program"
        show_log
        return
    fi
    finish_run
    [ "$run_status" = 0 ] || fail "restart: scripts/run ended with $run_status, not the program's 0"
    wait_for 10 not answers || fail "restart: the simulator still answers after the run"
}

interrupt_ends_all() {
    start_run
    if ! wait_for 30 restarted; then
        fail "interrupt: the program did not restart itself"
        show_log
        return
    fi
    local successor
    successor="$(pid_of successor)"
    # As the terminal does: to the foreground group, which the restarted
    # program has left.
    kill -INT -- "-$run_pid" 2>/dev/null || true
    if ! wait_for 15 not alive "$run_pid"; then
        fail "interrupt: scripts/run did not end on Ctrl+C"
        show_log
        return
    fi
    finish_run
    [ "$run_status" = 130 ] || fail "interrupt: scripts/run ended with $run_status, not 130"
    wait_for 10 not alive "$successor" || fail "interrupt: the restarted program still runs"
    wait_for 10 not answers || fail "interrupt: the simulator still answers"
}

status_is_the_programs() {
    start_run --exit 3
    if ! wait_for 15 not alive "$run_pid"; then
        fail "status: scripts/run did not end with its program"
        show_log
        return
    fi
    finish_run
    [ "$run_status" = 3 ] || fail "status: scripts/run ended with $run_status, not the program's 3"
    wait_for 10 not answers || fail "status: the simulator still answers"
}

# The run's update cloud, as Marovex finds it through the settings scripts/run
# wrote: every archive the update page fetches for the boat comes whole and
# passes the archive check. Run as Glassel: the settings of the Marovex that
# Glassel's device update starts in its place, in Glassel's folder.
cloud_serves_archives() {
    local program
    for program in marovex glassel; do
        start_run "$program" --cloud-check
        if ! wait_for 150 not alive "$run_pid"; then
            fail "cloud ($program): the check did not end"
            show_log
            return
        fi
        finish_run
        if [ "$run_status" != 0 ]; then
            fail "cloud ($program): scripts/run ended with $run_status"
            show_log
        fi
        local settings="$work/build/$program-settings/Veltora/Marovex.conf" key
        for key in "HttpPort=$http_port" "FtpPort=$ftp_port" "cloudHost=$address:$cloud_port"; do
            grep -qxF "$key" "$settings" 2>/dev/null || fail "cloud ($program): $settings lacks $key"
        done
        wait_for 10 not answers || fail "cloud ($program): the simulator still answers"
    done
}

# Another program holds the cloud's port: the simulator runs on without its
# cloud, the program starts once the simulator it was started with answers,
# the run says that it has no cloud and why, and the program's cloud is not
# the other program's port.
cloud_port_taken() {
    # It holds the port until its input closes: when the case closes it, or
    # when this script ends.
    exec {listener_fd}> >(exec /usr/bin/python3 -c '
import socket, sys
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind((sys.argv[1], int(sys.argv[2])))
server.listen(8)
sys.stdin.read()' "$address" "$cloud_port")
    listener_pid=$!
    if ! wait_for 10 listens "$cloud_port"; then
        fail "cloud port taken: the other program does not listen on $address:$cloud_port"
        return
    fi
    start_run --hold
    if ! wait_for 30 test -e "$work/state/held.pid"; then
        fail "cloud port taken: the program did not start"
        show_log
        return
    fi
    [ -e "$work/state/answered" ] || fail "cloud port taken: the program started before the simulator answered"
    answers || fail "cloud port taken: the simulator's web server does not answer"
    if ! grep -q "^run: the run has no update cloud (.*$address:$cloud_port.*already in use.*)" "$work/run.log"; then
        fail "cloud port taken: the run does not say that it has no cloud and why"
        show_log
    fi
    grep -qxF "cloudHost=$address:$cloud_port" "$work/build/marovex-settings/Veltora/Marovex.conf" \
        && fail "cloud port taken: the program's update cloud is the other program's port"
    touch "$work/state/end"
    if ! wait_for 15 not alive "$run_pid"; then
        fail "cloud port taken: scripts/run did not end after the program"
        show_log
        return
    fi
    finish_run
    [ "$run_status" = 0 ] || fail "cloud port taken: scripts/run ended with $run_status, not the program's 0"
    wait_for 10 not answers || fail "cloud port taken: the simulator still answers after the run"
    # Its input closes: it lets the port go.
    exec {listener_fd}>&-
    listener_fd=
    listener_pid=
}

# A value the user wrote by hand into the program's settings holds bytes
# that some readers take for line ends but QSettings does not (vertical tab,
# form feed, the separators \x1c to \x1e, and \x85, the second byte of a
# UTF-8 "Å"): the run writes its keys beside it, and every other setting
# reads back through QSettings as before, as the program reads it. Lines end
# where QSettings ends them, at "\r\n" and at a lone "\r" too: the row "CR"
# has the key the run writes after a lone "\r". A quoted value goes on over
# the next line ("quoted"), and so does a line ending with a backslash
# ("continued"): in both the next line looks like the run's key, and it is
# the user's value, not the key, whose end the run must not write over or
# write its keys into.
settings_keep_user_values() {
    local settings="$work/build/marovex-settings/Veltora/Marovex.conf" row name format value key
    local run_keys='^\["(Network/(HttpPort|FtpPort|DemoServerHost)|Update/(cloudHost|releaseNotesHost|cloudCertificate)'
    run_keys+='|Map/TileServer)",'
    value="$(printf 'a\x0bb\x0cc\x1cd\x1de\x1ef \xc3\x85 g\x85h')"
    mkdir -p "$(dirname "$settings")"
    for row in 'LF [General]\nnote=%s\n[Network]\nHttpPort=1\nnote=%s\n' \
        'CR [General]\r\nnote=%s\r\n[Network]\r\nnote=%s\rHttpPort=1\r\n' \
        'quoted [General]\nnote="%s\nHttpPort=1"\n[Network]\nnote="%s\nHttpPort=1"\nHttpPort=1\n' \
        'continued [General]\nnote=%s \\\nHttpPort=1\n[Network]\nnote=%s \\\nHttpPort=1\n'; do
        read -r name format <<< "$row"
        # shellcheck disable=SC2059 # the row's format
        printf "$format" "$value" "$value" > "$settings"
        if ! "$settingsdump" "$settings" | LC_ALL=C grep -vE "$run_keys" > "$work/settings.kept"; then
            fail "settings ($name): the user's settings do not read back before the run"
            continue
        fi
        start_run --exit 0
        if ! wait_for 15 not alive "$run_pid"; then
            fail "settings ($name): scripts/run did not end with its program"
            show_log
            return
        fi
        finish_run
        [ "$run_status" = 0 ] || fail "settings ($name): scripts/run ended with $run_status, not the program's 0"
        "$settingsdump" "$settings" > "$work/settings.read" || fail "settings ($name): the settings do not read back"
        if ! LC_ALL=C grep -vE "$run_keys" "$work/settings.read" | cmp -s "$work/settings.kept" -; then
            fail "settings ($name): the user's settings do not read back as they were:"
            diff "$work/settings.kept" <(LC_ALL=C grep -vE "$run_keys" "$work/settings.read") >&2 || true
            LC_ALL=C cat -A "$settings" >&2
        fi
        for key in "Network/HttpPort=$http_port" "Network/FtpPort=$ftp_port" "Network/DemoServerHost=$address" \
            "Map/TileServer=http://$address:$http_port/tiles/"; do
            grep -qxF "[\"${key%%=*}\",\"QString\",\"${key#*=}\"]" "$work/settings.read" \
                || fail "settings ($name): the run's $key does not read back"
        done
        [ "$(LC_ALL=C grep -cxF "HttpPort=$http_port" "$settings")" = 1 ] \
            || fail "settings ($name): HttpPort=$http_port is not written once in place of the user's"
        wait_for 10 not answers || fail "settings ($name): the simulator still answers"
    done
}

# The settings folders and files under the paths given: each one's kind,
# mode and link target, and each file's bytes; a path that is not there is
# named as such.
settings_state() {
    local path
    for path in "$@"; do
        if [ -e "$path" ] || [ -L "$path" ]; then
            find "$path" -printf '%p %y %m %l\n' | sort
            find "$path" -type f -print0 | sort -z | xargs -0 -r md5sum
        else
            echo "$path is not there"
        fi
    done
}

# A settings file that the run must not write is left as it is, and the run
# stops before the program starts, saying why: a read-only file, a symbolic
# link (its target keeps the user's value), a file with a line QSettings
# cannot read (writing would drop it), a file whose mode lets nobody read it
# (named as unreadable, not as read-only), and a folder that cannot be
# written. Glassel's run writes Glassel.conf too: a refused Marovex.conf
# leaves Glassel.conf as it was as well.
# Read-only bits do not stop root, which runs this test (or root of a user
# namespace, tests/common/run-in-netns): there the folder is a path under a
# regular file, which nobody can write into.
settings_left_alone() {
    local elsewhere="$work/elsewhere.conf" row program name why home settings
    for row in 'marovex read-only:is read-only' 'marovex link:is a symbolic link' \
        'marovex unreadable:holds lines that QSettings cannot read' 'marovex mode-000:is unreadable' \
        'marovex folder:cannot be written' 'glassel read-only:is read-only'; do
        read -r program name <<< "${row%%:*}"
        why="${row#*:}"
        home="$work/build/$program-settings"
        settings="$home/Veltora/Marovex.conf"
        chmod -R u+w "$home" 2>/dev/null || true
        rm -rf "$home" "$elsewhere"
        mkdir -p "$home/Veltora"
        printf '[Network]\nHttpPort=1\n' > "$settings"
        if [ "$program" = glassel ]; then
            printf '[Network]\nHttpPort=1\n' > "$home/Veltora/Glassel.conf"
        fi
        case "$name" in
        read-only)
            chmod a-w "$settings"
            ;;
        link)
            mv "$settings" "$elsewhere"
            ln -s "$elsewhere" "$settings"
            ;;
        unreadable)
            printf 'not a setting\n' >> "$settings"
            ;;
        mode-000)
            chmod 000 "$settings"
            ;;
        folder)
            chmod a-w "$home/Veltora"
            if touch "$home/Veltora/probe" 2>/dev/null; then
                rm -rf "$home"
                printf 'a file, not a folder\n' > "$home"
            fi
            ;;
        esac
        settings_state "$home" "$elsewhere" > "$work/settings.before"
        start_run "$program" --exit 0
        if ! wait_for 15 not alive "$run_pid"; then
            fail "left alone ($program $name): scripts/run did not end"
            show_log
            return
        fi
        finish_run
        [ "$run_status" = 1 ] || fail "left alone ($program $name): scripts/run ended with $run_status, not 1"
        if ! grep -qF "run-settings: $settings $why" "$work/run.log" \
            || ! grep -qF "run: $program does not start: " "$work/run.log" || grep -q Traceback "$work/run.log"; then
            fail "left alone ($program $name): the run does not say that $settings $why and that $program" \
                "does not start"
            show_log
        fi
        if ! settings_state "$home" "$elsewhere" | cmp -s "$work/settings.before" -; then
            fail "left alone ($program $name): the settings did not stay as they were:"
            diff "$work/settings.before" <(settings_state "$home" "$elsewhere") >&2 || true
        fi
        wait_for 10 not answers || fail "left alone ($program $name): the simulator still answers"
    done
    for home in "$work"/build/{marovex,glassel}-settings; do
        chmod -R u+w "$home" 2>/dev/null || true
        rm -rf "$home"
    done
    rm -rf "$elsewhere"
}

# A simulator started by the run that is not ready within the run's wait
# (shortened here with VELTORA_RUN_SIM_WAIT): the program starts all the
# same, and the run says truthfully why it has no update cloud: the
# simulator still runs but was not ready in time, or it has ended. The
# program's cloud then points at nothing, and the simulator stops with the
# run.
simulator_not_ready() {
    local row stand_in wait expected simulator
    for row in "quiet 1 the simulator was not ready after 1 s" "failing 30 the simulator has ended"; do
        read -r stand_in wait expected <<< "$row"
        run_build="$work/$stand_in-build"
        VELTORA_RUN_SIM_WAIT="$wait" start_run --hold
        if ! wait_for 30 test -e "$work/state/held.pid"; then
            fail "not ready ($stand_in): the program did not start"
            show_log
            break
        fi
        if ! grep -qF "run: the run has no update cloud ($expected);" "$work/run.log"; then
            fail "not ready ($stand_in): the run does not say \"$expected\""
            show_log
        fi
        grep -qxF "cloudHost=$address:9" "$run_build/marovex-settings/Veltora/Marovex.conf" \
            || fail "not ready ($stand_in): the program's update cloud does not point at nothing"
        simulator="$(pid_of simulator)" || true
        touch "$work/state/end"
        if ! wait_for 15 not alive "$run_pid"; then
            fail "not ready ($stand_in): scripts/run did not end after the program"
            show_log
            break
        fi
        finish_run
        [ "$run_status" = 0 ] || fail "not ready ($stand_in): scripts/run ended with $run_status, not the program's 0"
        if [ "$stand_in" = quiet ]; then
            [ -n "$simulator" ] || fail "not ready ($stand_in): the simulator did not start"
            wait_for 10 not alive "$simulator" || fail "not ready ($stand_in): the simulator still runs after the run"
        fi
    done
    run_build="$work/build"
}

if [ -z "$address" ]; then
    echo "FAIL: no row RunScriptBox in testaddresses.h" >&2
    exit 1
fi
for case in restart_keeps_simulator interrupt_ends_all status_is_the_programs cloud_serves_archives \
    cloud_port_taken settings_keep_user_values settings_left_alone simulator_not_ready; do
    echo "case $case"
    "$case"
done
if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "all cases passed"
