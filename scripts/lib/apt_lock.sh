# shellcheck shell=bash
# Sourced by every script of this project's that runs apt or dpkg on the
# machine: scripts/install-deps (the release roots install mmdebstrap through
# it too) and the package test that installs the package. They may start at
# the same moment, and apt's own locks make the second fail rather than wait:
# DPkg::Lock::Timeout waits for dpkg's lock, but apt-get update does not wait
# for the lock of its lists at all.
#
# The lock is flock(1) on dpkg's own folder: it exists wherever dpkg does,
# every user may open it, and apt and dpkg lock the files inside it with
# fcntl, never the folder itself with flock, so only this project's runs
# wait for each other.
readonly APT_LOCK=/var/lib/dpkg

# apt_locked COMMAND...: runs COMMAND once no other of this project's apt
# runs holds the lock, and says so when it has to wait.
apt_locked() {
  local status=0
  flock --nonblock --conflict-exit-code 75 "$APT_LOCK" "$@" || status=$?
  ((status == 75)) || return "$status"
  echo "waiting for another of this project's apt runs to end" >&2
  flock "$APT_LOCK" "$@"
}

# apt_update APT-GET...: apt-get update through the given apt-get command,
# again every 5 s for up to 10 minutes while an apt outside this project
# (an unattended upgrade, a session's package manager) holds its lists.
apt_update() {
  local deadline=$((SECONDS + 600)) said
  until said=$("$@" update -qq 2>&1 </dev/null); do
    if [[ "$said" != *"Could not get lock"* ]] || ((SECONDS >= deadline)); then
      echo "$said" >&2
      return 1
    fi
    echo "apt-get update waits for another apt: ${said##*$'\n'}" >&2
    sleep 5
  done
  [[ -z "$said" ]] || echo "$said" >&2
}
