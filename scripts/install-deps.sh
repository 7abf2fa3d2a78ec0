#!/usr/bin/env bash
# Installs the Debian packages that are not yet installed: those of scripts/debian-packages, or
# those named by the arguments (a package name, or a file listing one name per line).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
(($# > 0)) || set -- "$here/debian-packages"
wanted=()
for arg in "$@"; do
  if [[ -f "$arg" ]]; then
    mapfile -t -O "${#wanted[@]}" wanted < <(grep -v -e '^#' -e '^[[:space:]]*$' "$arg")
  else
    wanted+=("$arg")
  fi
done
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

# Debian's vsftpd package starts a system FTP server on port 21 and enables it at boot; the
# tests start their own on high ports, and the machine should not gain a public server. While
# it installs, a policy-rc.d (which the packages' scripts ask before they start a service)
# refuses vsftpd's service and leaves the others to the machine's own policy, if it has one;
# afterwards the packaged service is stopped and disabled. A vsftpd that was already installed
# is the machine owner's and is left as it is.
policy=/usr/sbin/policy-rc.d
saved=$policy.lumatrove-saved
quiet_vsftpd=false
for pkg in "${missing[@]}"; do
  [[ "$pkg" == vsftpd ]] && quiet_vsftpd=true
done
restore_policy() {
  if [[ -e "$saved" ]]; then
    "${sudo[@]}" mv -f "$saved" "$policy"
  else
    "${sudo[@]}" rm -f "$policy"
  fi
}
if $quiet_vsftpd; then
  # A saved policy left by an interrupted run is the machine's own; the one in place is ours.
  if [[ -e "$policy" && ! -e "$saved" ]]; then
    "${sudo[@]}" mv "$policy" "$saved"
  fi
  trap restore_policy EXIT
  trap 'exit 130' INT TERM HUP
  "${sudo[@]}" tee "$policy" >/dev/null <<POLICY
#!/bin/sh
# Placed by Lumatrove's scripts/install-deps.sh for the length of one install.
for arg; do
  case "\$arg" in vsftpd | vsftpd.service) exit 101 ;; esac
done
[ -x "$saved" ] && exec "$saved" "\$@"
exit 0
POLICY
  "${sudo[@]}" chmod 755 "$policy"
fi

"${sudo[@]}" apt-get update -qq
# Through env: sudo does not pass the caller's environment on.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"

if $quiet_vsftpd; then
  if [[ -d /run/systemd/system ]]; then
    "${sudo[@]}" systemctl disable --now vsftpd.service
  else
    # Without systemd (a container): update-rc.d disables the init script's links and the
    # unit's, for a machine that boots with systemd later; the server is stopped, should
    # anything have started it.
    "${sudo[@]}" update-rc.d vsftpd disable
    "${sudo[@]}" /etc/init.d/vsftpd stop || true
  fi
fi
