# Runs the real messenger (a Miranda IM folder, see ../shared/messenger/) under
# Wine, unattended: a shell library for tests and scripts. Source it:
#
#   . tests/messenger/lib.sh
#   messenger_begin WORK MESSENGER_DIR HAND_EXE [PLUGIN_DLL...] || exit $?
#   messenger_profile one
#   messenger_account_ini                     # an ICQ account, so no Accounts dialog
#   messenger_ini q1 <<'EOF'                  # settings for the next start
#   [K_Quorbel]
#   StartupImport=b1
#   EOF
#   messenger_start                           # the hand first, then miranda32.exe
#   messenger_wait_file "$WORK/out.cdb" 60    # or messenger_wait_events 3 60
#   messenger_exit                            # cleanly, bounded; 0 when it exited with 0
#   messenger_events                          # the boxes and dialogs it showed
#   messenger_cleanup                         # also run by the EXIT trap that init sets
#
# The rest: messenger_answer PATH|cancel... (answers for the next start's file
# dialogs), messenger_tray_menu KEY... (the tray icon's menu, then the keys),
# messenger_list_placed (ini lines that put the contact list where
# messenger_open_groups then opens every group in it), messenger_wait_window
# TITLE SECONDS, messenger_running, messenger_profile_file NAME
# (Profile/NAME/NAME.dat), messenger_windows_path PATH (as Z:\...). After
# messenger_begin (or messenger_init, which it runs): $MESSENGER_HOME is the
# messenger's copy, $WINEPREFIX and $DISPLAY its prefix and X server; after a
# start $MESSENGER_RUN is that start's folder. messenger_init sets the EXIT
# trap (replacing one the caller had).
#
# What each start leaves: $MESSENGER_RUN/events.log, one line per message box
# ("box<TAB>CAPTION<TAB>TEXT") or file dialog ("dialog<TAB>TITLE<TAB>NAME<TAB>
# TYPE") that the hand met, with \n, \r, \t, \xNN for control bytes (see
# hand.cpp). Every message box gets its default button (Return); every file
# dialog the next answer queued with messenger_answer, or Cancel.
#
# Everything is bounded and everything started is ended: the X server (an
# Xvfb of its own, whatever DISPLAY says), the Wine prefix's programs
# (wineserver -k of WORK/prefix only), the processes by their ids. Nothing
# outside WORK is written. The messenger's ANSI code page follows LANG as it is
# at each start (windows-1251 texts need LANG=ru_RU.UTF-8, generated).
#
# Functions return nonzero on failure and print why on standard error; they
# do not exit, so a test can go on and report everything.

MESSENGER_DESKTOP_SIZE=${MESSENGER_DESKTOP_SIZE:-1024x768}

# A test's frame, the same for every test of the messenger:
#   messenger_begin [OPTION...] WORK MESSENGER_DIR HAND_EXE [PLUGIN_DLL...] || exit $?
#                                              # the start checks and the set-up; 77: skipped
#   messenger_pass WHAT; messenger_fail WHAT   # one check each, printed and counted
#   messenger_verdict; exit $?                 # the counts; 1 when a check failed
# messenger_begin runs, in this order, messenger_given, messenger_native_given
# and messenger_profiles_given for what its options name, messenger_ready and
# messenger_init.

# messenger_given MESSENGER_DIR: false, saying that the test is skipped and
# why, when no messenger folder was given.
messenger_given() {
    [ -n "$1" ] && return 0
    echo "skipped: no messenger folder was given; configure the win32 build with" \
         "-DQUORBEL_MESSENGER_DIR=<a Miranda IM folder with miranda32.exe> (.ci/run gives ../shared/messenger)"
    return 1
}

# messenger_native_given NAME PROGRAM VARIABLE: false, saying why the test is
# skipped, when the native program NAME is not at PROGRAM (the path the
# win32 build's cache VARIABLE gives).
messenger_native_given() {
    [ -x "$2" ] && return 0
    echo "skipped: no native $1 at $2 (build the native-sanitize preset first, or set $3)"
    return 1
}

# messenger_profiles_given PROFILES: false, saying why the test is skipped,
# when the messenger's own profiles (the folder that holds history-1251.dat)
# are not there.
messenger_profiles_given() {
    [ -f "$1/history-1251.dat" ] && return 0
    echo "skipped: no history-1251.dat in $1 (set QUORBEL_MESSENGER_PROFILES)"
    return 1
}

# messenger_ready: false, saying what is missing, when a tool the messenger
# runs with or the ru_RU.UTF-8 locale is not there; else the messenger's
# texts are windows-1251 from here on (LANG=ru_RU.UTF-8, LC_ALL unset).
messenger_ready() {
    local tool missing=()
    for tool in wine wineserver Xvfb xdotool; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "FAIL: missing ${missing[*]} (QUORBEL_MESSENGER_DIR=... bash scripts/setup.sh installs them)"
        return 1
    fi
    if ! locale -a 2>/dev/null | grep -qiE '^ru_RU\.utf-?8$'; then
        echo "FAIL: no ru_RU.UTF-8 locale, under which the messenger runs in windows-1251" \
             "(QUORBEL_MESSENGER_DIR=... bash scripts/setup.sh generates it)"
        return 1
    fi
    export LANG=ru_RU.UTF-8
    unset LC_ALL
}

MESSENGER_CHECKS=0
MESSENGER_FAILURES=0
MESSENGER_STARTED=$SECONDS
messenger_pass() {
    echo "ok: $*"
    MESSENGER_CHECKS=$((MESSENGER_CHECKS + 1))
}
messenger_fail() {
    echo "FAIL: $*"
    MESSENGER_FAILURES=$((MESSENGER_FAILURES + 1))
}

# messenger_verdict: prints how many checks passed and failed, and how long
# the test took (with where its logs are when one failed); false when one did.
messenger_verdict() {
    echo "$MESSENGER_CHECKS passed, $MESSENGER_FAILURES failed ($((SECONDS - MESSENGER_STARTED)) s)"
    [ "$MESSENGER_FAILURES" -eq 0 ] && return 0
    [ -n "${MESSENGER_WORK:-}" ] && echo "the logs are in $MESSENGER_WORK/run*/"
    return 1
}

# messenger_same_file WHAT EXPECTED ACTUAL: one check, that ACTUAL was
# written and is EXPECTED byte for byte (the bytes that differ shown else).
messenger_same_file() {
    if [ ! -f "$3" ]; then
        messenger_fail "$1: $3 was not written"
    elif cmp -s "$2" "$3"; then
        messenger_pass "$1: $(basename "$3") is $(basename "$2") byte for byte"
    else
        messenger_fail "$1: $3 differs from $2:"
        diff <(od -An -c "$2") <(od -An -c "$3") | head -20
    fi
}

# messenger_same_lines WHAT EXPECTED ACTUAL: as messenger_same_file, the
# lines in any order.
messenger_same_lines() {
    if [ ! -f "$3" ]; then
        messenger_fail "$1: $3 was not written"
    elif cmp -s <(LC_ALL=C sort "$2") <(LC_ALL=C sort "$3"); then
        messenger_pass "$1: $(basename "$3") holds the lines of $(basename "$2") byte for byte"
    else
        messenger_fail "$1: $3 differs from $2:"
        diff <(LC_ALL=C sort "$2" | od -An -c) <(LC_ALL=C sort "$3" | od -An -c) | head -20
    fi
}

# messenger_check_events WHAT: one check, that this start's boxes and
# dialogs are standard input's, as the hand wrote them.
messenger_check_events() {
    local expected actual
    expected=$(cat)
    actual=$(messenger_events)
    if [ "$actual" = "$expected" ]; then
        messenger_pass "$1: the boxes shown"
    else
        messenger_fail "$1: the boxes shown differ (expected, then shown):"
        printf '%s\n--\n%s\n' "$expected" "$actual"
    fi
}

# messenger_begin [OPTION...] WORK MESSENGER_DIR HAND_EXE [PLUGIN_DLL...]: the
# start of every test and script: 77 when the test is skipped (no messenger
# folder given, or what an option names is not there; it says why), 1 when
# it cannot run (a tool or the locale missing, or the messenger not set up);
# else 0, the messenger set up (messenger_init) and the time that took
# printed. The options:
#   --native NAME PROGRAM VARIABLE   a native program the test runs (messenger_native_given)
#   --profiles DIR                   the messenger's own profiles (messenger_profiles_given)
#   --locale LANG                    the messenger's locale from the set-up on,
#                                    instead of ru_RU.UTF-8 (windows-1251)
messenger_begin() {
    local locale=ru_RU.UTF-8 natives=() profiles=""
    while :; do
        case ${1:-} in
        --native) natives+=("$2" "$3" "$4"); shift 4 ;;
        --profiles) profiles=$2; shift 2 ;;
        --locale) locale=$2; shift 2 ;;
        *) break ;;
        esac
    done
    local source=$2 i
    messenger_given "$source" || return 77
    for ((i = 0; i < ${#natives[@]}; i += 3)); do
        messenger_native_given "${natives[i]}" "${natives[i + 1]}" "${natives[i + 2]}" || return 77
    done
    if [ -n "$profiles" ]; then
        messenger_profiles_given "$profiles" || return 77
    fi
    messenger_ready || return 1
    export LANG=$locale
    if ! messenger_init "$@"; then
        echo "FAIL: the messenger could not be set up"
        return 1
    fi
    echo "set up in $((SECONDS - MESSENGER_STARTED)) s: $MESSENGER_WORK, DISPLAY=$DISPLAY"
}

# messenger_init WORK MESSENGER_DIR HAND_EXE [PLUGIN_DLL...]: a fresh copy of
# the messenger in WORK/miranda with the DLLs in its Plugins/, a fresh Wine
# prefix WORK/prefix with a virtual desktop, and an X server. WORK is emptied.
messenger_init() {
    local work=$1 source=$2 hand=$3
    shift 3
    if [ ! -f "$source/miranda32.exe" ]; then
        echo "messenger: no miranda32.exe in $source" >&2
        return 1
    fi
    rm -rf "$work" && mkdir -p "$work" || return 1
    MESSENGER_WORK=$(cd "$work" && pwd)
    MESSENGER_HOME=$MESSENGER_WORK/miranda
    MESSENGER_HAND=$hand
    MESSENGER_RUNS=0
    MESSENGER_PID=""
    MESSENGER_HAND_PID=""
    MESSENGER_XVFB_PID=""
    MESSENGER_ANSWERS=$MESSENGER_WORK/answers
    : >"$MESSENGER_ANSWERS"
    trap messenger_cleanup EXIT

    cp -r "$source" "$MESSENGER_HOME" && chmod -R u+w "$MESSENGER_HOME" || return 1
    local dll
    for dll in "$@"; do
        cp "$dll" "$MESSENGER_HOME/Plugins/" || return 1
    done
    # No profile manager; a missing profile is made; imported ini files renamed.
    sed -i -e 's/^ShowProfileMgr=.*/ShowProfileMgr=never/' -e 's/^AutoCreate=.*/AutoCreate=yes/' \
        -e 's/^OnCompletion=.*/OnCompletion=rename/' "$MESSENGER_HOME/Mirandaboot.ini" || return 1

    messenger_start_x || return 1

    export WINEPREFIX=$MESSENGER_WORK/prefix WINEARCH=win32 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="     # no Mono or Gecko installer windows
    timeout 120 wineboot -i </dev/null >/dev/null 2>&1 &&
        timeout 60 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f </dev/null >/dev/null 2>&1 &&
        timeout 60 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ \
            /d "$MESSENGER_DESKTOP_SIZE" /f </dev/null >/dev/null 2>&1 || {
        echo "messenger: the Wine prefix $WINEPREFIX could not be made" >&2
        return 1
    }
    # The desktop comes with the next program; the set-up's server goes.
    wineserver -k >/dev/null 2>&1
    timeout 30 wineserver -w >/dev/null 2>&1
    return 0
}

# messenger_start_x: an Xvfb of the library's own, on a free display.
messenger_start_x() {
    local fifo=$MESSENGER_WORK/display i
    rm -f "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    MESSENGER_XVFB_PID=$!
    for i in $(seq 1 100); do
        [ -s "$fifo" ] && break
        sleep 0.1
    done
    if [ ! -s "$fifo" ]; then
        echo "messenger: Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=:$(tr -dc 0-9 <"$fifo")
}

# messenger_windows_path PATH: PATH as Wine's Z: drive shows it.
messenger_windows_path() {
    local p=${1//\//\\}
    printf 'Z:%s' "$p"
}

# messenger_profile NAME: the profile of the next starts, Profile/NAME/NAME.dat,
# made at the first start.
messenger_profile() {
    sed -i "s/^DefaultProfile=.*/DefaultProfile=$1/" "$MESSENGER_HOME/Mirandaboot.ini"
}

# messenger_profile_file NAME: the path of that profile's database.
messenger_profile_file() {
    printf '%s/Profile/%s/%s.dat' "$MESSENGER_HOME" "$1" "$1"
}

# messenger_ini NAME: standard input becomes autoexec_NAME.ini, read by the
# next start (lines get CR LF). Use a new NAME for every start.
messenger_ini() {
    sed 's/\r$//; s/$/\r/' >"$MESSENGER_HOME/autoexec_$1.ini"
}

# messenger_account_ini: one ICQ account, which a new profile needs so as not
# to open the Accounts dialog at start.
messenger_account_ini() {
    messenger_ini "account${1:-}" <<'EOF'
[Protocols]
0=sICQ
200=d0
400=d1
600=sICQ
800=d1
ProtoCount=d1
PrVer=d4
[ICQ]
AM_BaseProto=sICQ
EOF
}

# messenger_answer ANSWER...: queue answers for the file dialogs of the next
# start, in order: a Linux path (typed as its Z: path), or "cancel".
messenger_answer() {
    local a
    for a in "$@"; do
        case $a in
        cancel) echo cancel ;;
        *) messenger_windows_path "$a"; echo ;;
        esac
    done >>"$MESSENGER_ANSWERS"
}

# messenger_start: the hand, then miranda32.exe, in the background. The run's
# folder is $MESSENGER_RUN (events.log); the answers queued go to it.
messenger_start() {
    if [ -n "$MESSENGER_PID" ] && kill -0 "$MESSENGER_PID" 2>/dev/null; then
        echo "messenger: already running" >&2
        return 1
    fi
    MESSENGER_RUNS=$((MESSENGER_RUNS + 1))
    MESSENGER_RUN=$MESSENGER_WORK/run$MESSENGER_RUNS
    mkdir -p "$MESSENGER_RUN" || return 1
    mv "$MESSENGER_ANSWERS" "$MESSENGER_RUN/answers" && : >"$MESSENGER_ANSWERS"
    : >"$MESSENGER_RUN/events.log"
    wine "$MESSENGER_HAND" "$(messenger_windows_path "$MESSENGER_RUN")" </dev/null \
        >"$MESSENGER_RUN/hand.out" 2>&1 &
    MESSENGER_HAND_PID=$!
    (cd "$MESSENGER_HOME" && exec wine miranda32.exe </dev/null >"$MESSENGER_RUN/miranda.out" 2>&1) &
    MESSENGER_PID=$!
}

# messenger_kill PID: ends a process of ours, forcibly when it does not go.
messenger_kill() {
    local i
    kill "$1" 2>/dev/null || return 0
    for ((i = 0; i < 50; i++)); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null
}

# messenger_running: true while the messenger started last is running.
messenger_running() {
    [ -n "$MESSENGER_PID" ] && kill -0 "$MESSENGER_PID" 2>/dev/null
}

# messenger_wait_file PATH SECONDS: until PATH exists; 1 when it does not by then.
messenger_wait_file() {
    local path=$1 limit=$(( $2 * 10 )) i
    for ((i = 0; i < limit; i++)); do
        [ -e "$path" ] && return 0
        sleep 0.1
    done
    echo "messenger: no $path after $2 s" >&2
    return 1
}

# messenger_wait_events COUNT SECONDS: until this start's log holds COUNT lines.
messenger_wait_events() {
    local count=$1 limit=$(( $2 * 10 )) i
    for ((i = 0; i < limit; i++)); do
        [ "$(wc -l <"$MESSENGER_RUN/events.log")" -ge "$count" ] && return 0
        sleep 0.1
    done
    echo "messenger: $(wc -l <"$MESSENGER_RUN/events.log") of $count boxes and dialogs after $2 s" >&2
    return 1
}

# messenger_events: this start's log.
messenger_events() {
    cat "$MESSENGER_RUN/events.log"
}

# messenger_wait_window TITLE SECONDS: until a visible window of that title
# (a regular expression) is on the screen.
messenger_wait_window() {
    local limit=$(( $2 * 10 )) i
    for ((i = 0; i < limit; i++)); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "messenger: no window '$1' after $2 s" >&2
    return 1
}

# messenger_tray_menu KEY...: opens the menu of the messenger's tray icon (the
# right-most one, at the lower right of the desktop) and presses the keys.
messenger_tray_menu() {
    local geometry x y w h
    geometry=$(xdotool search --name 'Wine desktop' getwindowgeometry --shell 2>/dev/null | tr '\n' ' ')
    eval "$(printf '%s' "$geometry" | sed -n 's/.*X=\([0-9]*\).*Y=\([0-9]*\).*WIDTH=\([0-9]*\).*HEIGHT=\([0-9]*\).*/x=\1 y=\2 w=\3 h=\4/p')"
    if [ -z "${w:-}" ]; then
        echo "messenger: no Wine desktop on the screen" >&2
        return 1
    fi
    xdotool mousemove $((x + w - 12)) $((y + h - 12)) click 3 && sleep 0.5 || return 1
    local key
    for key in "$@"; do
        xdotool key "$key" && sleep 0.3 || return 1
    done
}

# messenger_list_placed: the ini lines (for messenger_ini) that put the
# contact list where messenger_open_groups finds its first row.
messenger_list_placed() {
    printf '%s\n' '[CList]' 'x=d40' 'y=d40' 'Width=d260' 'Height=d420'
}

# messenger_open_groups: opens every group of the contact list, placed by
# messenger_list_placed and on the screen, and selects its first row again.
# A click selects the first row; then, row by row, Right opens a group and
# steps into it and Down goes on, over more rows than the example files make.
messenger_open_groups() {
    local i
    xdotool mousemove 100 97 click 1 || return 1
    sleep 0.5
    for i in $(seq 1 14); do
        xdotool key Right Right Right Down || return 1
    done
    xdotool key Home
}

# messenger_exit [SECONDS]: asks the messenger to exit (WM_CLOSE to its
# contact list, the window titled "Miranda IM", once it is there, and again
# every 10 s), waits for it and for the hand, and checks that no window of it
# is left. Returns the messenger's exit status, or 1 (and kills it) when it
# does not end in time (default 60 s), or when a window stays.
messenger_exit() {
    local limit=$(( ${1:-60} * 10 )) i status=0
    # A close asked before the contact list is up would reach no window.
    messenger_running && messenger_wait_window '^Miranda IM$' 30 && sleep 0.5
    for ((i = 0; i < limit; i++)); do
        messenger_running || break
        [ $((i % 100)) -eq 0 ] && : >"$MESSENGER_RUN/close"
        sleep 0.1
    done
    if messenger_running; then
        echo "messenger: still running ${1:-60} s after it was asked to exit" >&2
        messenger_kill "$MESSENGER_PID"
        status=1
    fi
    wait "$MESSENGER_PID" 2>/dev/null
    local exit_status=$?
    [ $status -eq 0 ] && status=$exit_status
    [ $status -eq 0 ] || echo "messenger: exit status $exit_status" >&2
    MESSENGER_PID=""
    messenger_stop_hand || status=1
    return $status
}

# messenger_stop_hand: ends the hand; 1 when a window under test is left.
messenger_stop_hand() {
    [ -n "$MESSENGER_HAND_PID" ] || return 0
    local i
    : >"$MESSENGER_RUN/stop"
    for ((i = 0; i < 100; i++)); do
        kill -0 "$MESSENGER_HAND_PID" 2>/dev/null || break
        sleep 0.1
    done
    messenger_kill "$MESSENGER_HAND_PID"
    wait "$MESSENGER_HAND_PID" 2>/dev/null
    MESSENGER_HAND_PID=""
    if [ -s "$MESSENGER_RUN/windows.txt" ]; then
        echo "messenger: windows left behind:" >&2
        cat "$MESSENGER_RUN/windows.txt" >&2
        return 1
    fi
    [ -e "$MESSENGER_RUN/windows.txt" ] || { echo "messenger: the hand did not end" >&2; return 1; }
}

# messenger_cleanup: ends whatever is still running: the messenger and the
# hand by their ids, the prefix's wineserver, the X server.
messenger_cleanup() {
    [ -n "${MESSENGER_PID:-}" ] && messenger_kill "$MESSENGER_PID"
    [ -n "${MESSENGER_HAND_PID:-}" ] && messenger_kill "$MESSENGER_HAND_PID"
    if [ -n "${WINEPREFIX:-}" ] && [ "$WINEPREFIX" = "${MESSENGER_WORK:-}/prefix" ]; then
        wineserver -k >/dev/null 2>&1
        timeout 30 wineserver -w >/dev/null 2>&1
    fi
    [ -n "${MESSENGER_XVFB_PID:-}" ] && kill "$MESSENGER_XVFB_PID" 2>/dev/null && wait "$MESSENGER_XVFB_PID" 2>/dev/null
    MESSENGER_PID="" MESSENGER_HAND_PID="" MESSENGER_XVFB_PID=""
    return 0
}
