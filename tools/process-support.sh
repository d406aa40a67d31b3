# Shell functions shared by tools/demo-vpn.sh and the package test: clean-up traps and waits for a
# child process. Source it (bash); it defines functions only.

# Runs FUNCTION when the script ends, however it ends: a normal end, `exit`, a failed command under
# `set -e`, or INT, TERM or HUP (which end the script with 130, 143 or 129).
on_exit() {
    trap "$1" EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
}

# Waits until FILE has a line containing TEXT; false once PID ended or SECONDS passed.
wait_for() {
    local file=$1 text=$2 pid=$3 seconds=$4
    local deadline=$((SECONDS + seconds))
    until grep -qF -- "$text" "$file" 2>/dev/null; do
        if ! kill -0 "$pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
            return 1
        fi
        sleep 0.2
    done
}

# Makes FIFO, a named pipe for the daemon's --ready-fd; start the daemon with `3>FIFO` and
# `--ready-fd 3`, then call wait_ready.
make_ready_pipe() {
    rm -f "$1"
    mkfifo -m 0600 "$1"
}

# True once the daemon wrote "READY=1" to FIFO (it serves clients); false when it closed it without a
# word (its start failed) or SECONDS passed.
wait_ready() {
    local fifo=$1 seconds=$2 line=''
    IFS= read -r -t "$seconds" line <"$fifo" || true
    rm -f "$fifo"
    [ "$line" = READY=1 ]
}

# Waits until FILE exists (e.g. the stand-in's --env-file); false once PID ended or SECONDS passed.
wait_for_file() {
    local file=$1 pid=$2 seconds=$3
    local deadline=$((SECONDS + seconds))
    until [ -e "$file" ]; do
        if ! kill -0 "$pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
            return 1
        fi
        sleep 0.2
    done
}
