# Sourced by the scripts that need Debian packages (bash).
#
# as_root COMMAND...: runs the command as root (through sudo when the script
# is not run as root).
# install_missing [--log FILE] PACKAGE...: installs, with apt-get, those of
# the packages that are not installed yet; nothing when all are. With --log,
# apt-get's output goes to FILE (appended) and the terminal gets one line
# naming what is being installed, and the log's last lines if it fails.

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

install_missing() {
    local log="" missing=() p status
    if [ "${1:-}" = "--log" ]; then
        log="$2"
        shift 2
    fi
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ -z "$log" ]; then
        as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq --no-install-recommends "${missing[@]}"
        return
    fi
    mkdir -p "$(dirname "$log")"
    echo "Installing from Debian: ${missing[*]} (apt-get's output in $log)"
    status=0
    {
        as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
            as_root env DEBIAN_FRONTEND=noninteractive \
                apt-get install -y -qq --no-install-recommends "${missing[@]}"
    } >>"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "apt-get failed (status $status); the end of $log:" >&2
        tail -n 25 "$log" >&2
        return "$status"
    fi
}
