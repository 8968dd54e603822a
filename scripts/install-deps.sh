#!/bin/sh
# Installs what building and testing Vorn needs on Debian 12 (apt-get; sudo when not root).
set -e
packages="cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-5compat-dev
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qtkeychain-qt6-dev libgl-dev zlib1g-dev
  desktop-file-utils libxml2-utils shared-mime-info poppler-utils python3 python3-html5lib
  fonts-liberation fonts-liberation2 fonts-dejavu-core fonts-ipafont-gothic fonts-ipafont-mincho"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
