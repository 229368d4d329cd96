# shellcheck shell=bash
# Debian package installation for tools/deps.sh and tools/win32/deps.sh
# (sourced, not run).  Installs only what is missing and waits for a busy
# package manager instead of failing on its lock:
#  - a package found "installed" needs nothing, whatever holds the locks;
#  - a package in a transitional status (unpacked, half-configured, ...: an
#    installation under way elsewhere, or one that was cut off) is checked
#    again once the locks are free, and `dpkg --configure -a` configures it
#    when it is still unsettled then;
#  - apt-get and dpkg run only when no process holds a lock, apt-get with
#    DPkg::Lock::Timeout besides, and a run that still loses a lock to another
#    process is repeated.  After ZEL_APT_LOCK_WAIT seconds (default 600) of
#    a held lock the script fails with a message that names the lock.
# ZEL_APT_LOCKS (a space-separated list of files) replaces the lock files
# looked at: dpkg's two, apt's package lists and its download cache.
# A lock is held when /proc/locks lists the file's device and inode; the
# probe needs no root.
# With ZEL_NO_INSTALL set (CI's background job, which CI may kill) nothing is
# changed: what would be is refused with a message.

zel_lock_wait="${ZEL_APT_LOCK_WAIT:-600}"
read -r -a zel_apt_locks <<<"${ZEL_APT_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

# zel_lock_held: prints the first lock file that some process holds; status 1
# when none is held.
zel_lock_held() {
  local f key
  [ -r /proc/locks ] || return 1
  for f in "${zel_apt_locks[@]}"; do
    key="$(stat -L -c '%Hd %Ld %i' "$f" 2>/dev/null)" || continue
    # /proc/locks names a file as major:minor:inode, the numbers of the device in hex.
    # shellcheck disable=SC2086
    key="$(printf '%02x:%02x:%s' $key)"
    if awk -v k="$key" '{ for (i = 1; i <= NF; ++i) if ($i == k) found = 1 } END { exit !found }' /proc/locks; then
      echo "$f"
      return 0
    fi
  done
  return 1
}

# zel_wait_unlocked: returns once no lock is held; fails, naming the lock,
# when one is still held after the wait.
zel_wait_unlocked() {
  local start=$SECONDS held said=0
  while held="$(zel_lock_held)"; do
    # SECONDS counts whole seconds: past the wait only when more than it
    # has gone by on that count, so never less than the wait in real time.
    if (( SECONDS - start > zel_lock_wait )); then
      echo "$0: the package manager's lock $held is still held after ${zel_lock_wait} s" \
           "(another apt-get or dpkg is running); run this again once it has finished." >&2
      return 1
    fi
    if [ "$said" -eq 0 ]; then
      echo "Waiting for $held: another apt-get or dpkg is running (at most ${zel_lock_wait} s)."
      said=1
    fi
    sleep 1
  done
}

# zel_may_change <what>: fails, naming what, under ZEL_NO_INSTALL.
zel_may_change() {
  [ -n "${ZEL_NO_INSTALL:-}" ] || return 0
  echo "$0: this job may be killed (ZEL_NO_INSTALL) and must not change the packages," \
       "but would: $*; the packages are installed before it starts." >&2
  return 1
}

# zel_locked <command...>: runs the command (apt-get or dpkg, as root) when
# no lock is held; runs it again when it failed because another process took
# a lock in between, within the wait.
zel_locked() {
  local start=$SECONDS status err
  zel_may_change "$*" || return 1
  err="$(mktemp)"
  while :; do
    if ! zel_wait_unlocked; then rm -f "$err"; return 1; fi
    status=0
    $SUDO env DEBIAN_FRONTEND=noninteractive "$@" 2>"$err" || status=$?
    cat "$err" >&2
    # Lost to a lock: apt's and dpkg's words (in English), or a lock held
    # again right after.
    if [ "$status" -ne 0 ] && (( SECONDS - start < zel_lock_wait )) &&
       { grep -qE 'Could not get lock|Unable to acquire|Unable to lock|(is|was) locked by another process' "$err" ||
         zel_lock_held >/dev/null; }; then
      sleep 1
      continue
    fi
    rm -f "$err"
    return "$status"
  done
}

# zel_apt_get <arguments...>: apt-get, waiting for the locks.
zel_apt_get() { zel_locked apt-get -o DPkg::Lock::Timeout="$zel_lock_wait" "$@"; }

# zel_status <package>: installed, unsettled (a transitional status) or
# missing.  A name without an architecture may list one line per installed
# architecture: any unsettled one makes it unsettled.
zel_status() {
  local lines state=missing s
  lines="$(dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null)" || lines=""
  while read -r s; do
    case "${s##* }" in
      installed) [ "$state" = unsettled ] || state=installed ;;
      unpacked | half-configured | half-installed | triggers-awaited | triggers-pending) state=unsettled ;;
    esac
  done <<<"$lines"
  echo "$state"
}

# zel_sort <packages...>: sets zel_missing and zel_unsettled.
zel_sort() {
  local p
  zel_missing=()
  zel_unsettled=()
  for p in "$@"; do
    case "$(zel_status "$p")" in
      missing) zel_missing+=("$p") ;;
      unsettled) zel_unsettled+=("$p") ;;
    esac
  done
}

# zel_settle <packages...>: waits for the locks when one of the packages is
# unsettled, checks them again, configures what is still unsettled, and
# leaves the ones to install in zel_missing.
zel_settle() {
  zel_sort "$@"
  [ ${#zel_unsettled[@]} -gt 0 ] || return 0
  echo "Not yet configured: ${zel_unsettled[*]}"
  zel_wait_unlocked
  zel_sort "$@"
  if [ ${#zel_unsettled[@]} -gt 0 ]; then
    echo "Configuring what an earlier installation left unconfigured (dpkg --configure -a)"
    zel_locked dpkg --configure -a
    zel_sort "$@"
  fi
  # apt-get install finishes what dpkg could not.
  zel_missing+=("${zel_unsettled[@]}")
}

# zel_check_installed <packages...>: fails naming the packages that are not
# installed.
zel_check_installed() {
  zel_sort "$@"
  local bad=("${zel_missing[@]}" "${zel_unsettled[@]}")
  if [ ${#bad[@]} -gt 0 ]; then
    echo "$0: not installed after apt-get: ${bad[*]}" >&2
    return 1
  fi
}
