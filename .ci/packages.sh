#!/bin/bash
# Installs those of the named Debian packages that are missing; does nothing
# when all are there. Used by ./run and ./test.
set -euo pipefail

export DEBIAN_FRONTEND=noninteractive
apt_get() { apt-get -q -y -o DPkg::Lock::Timeout=600 "$@" </dev/null; }

install_missing() {
  local pkg status missing=()
  for pkg in "$@"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    [[ $status == installed ]] || missing+=("$pkg")
  done
  ((${#missing[@]})) || return 0
  if [[ $(id -u) != 0 ]]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them as root: apt-get install ${missing[*]}" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  # Package scripts must not start services (Dovecot would take port 110 on
  # every address): a policy-rc.d answering 101 makes invoke-rc.d skip them.
  local policy=/usr/sbin/policy-rc.d made_policy=
  if [[ ! -e $policy ]]; then
    printf '#!/bin/sh\nexit 101\n' >"$policy"
    chmod 755 "$policy"
    made_policy=1
  fi
  local status=0
  # The package lists may be stale or absent on a fresh machine.
  apt_get install --no-install-recommends "${missing[@]}" ||
    { apt_get update && apt_get install --no-install-recommends "${missing[@]}"; } || status=$?
  [[ -z $made_policy ]] || rm -f "$policy"
  return $status
}

wildcard_pop3() { ss -Hltn 'sport = :110' | grep -qE '(0\.0\.0\.0|\*|\[::\]):110'; }

# Tests start their own Dovecot on 127.x.x.x:110. A system one listening on
# every address (as on a host where systemd started the package's service)
# would take the port from them.
stop_system_dovecot() {
  wildcard_pop3 || return 0
  echo "Stopping the system's Dovecot, which holds port 110 on every address"
  if [[ -d /run/systemd/system ]] && command -v systemctl >/dev/null; then
    systemctl disable --now dovecot.service dovecot.socket >/dev/null 2>&1 || true
  elif [[ -s /run/dovecot/master.pid ]]; then
    kill "$(cat /run/dovecot/master.pid)" 2>/dev/null || true
  fi
  local i
  for ((i = 0; i < 50; i++)); do
    wildcard_pop3 || return 0
    sleep 0.1
  done
  echo "Port 110 is still taken on every address: stop that server so the tests can run their own." >&2
  return 1
}

install_missing "$@"
[[ " $* " != *" dovecot-core "* ]] || stop_system_dovecot
