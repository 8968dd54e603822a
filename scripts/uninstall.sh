#!/bin/sh
# Removes an installed Vorn: every file the install manifest lists (the program's tree, the
# command link, the menu entry, the icon and the file type), then the program's own folders
# once they are empty, then refreshes the desktop's menu and file types.
# Usage: sh scripts/uninstall.sh [build folder]   (with sudo for a prefix such as /usr/local)
set -e
build=${1:-build}
manifest=$build/install_manifest.txt
if [ ! -f "$manifest" ]; then
  echo "No $manifest: install with 'cmake --install $build --prefix ...' first." >&2
  exit 1
fi
prefix=""
while IFS= read -r path; do
  [ -n "$path" ] || continue
  if [ -L "$path" ] || [ -f "$path" ]; then
    rm -f -- "$path"
  fi
  case "$path" in
    */lib/vorn/*) prefix=${path%%/lib/vorn/*} ;;
  esac
done < "$manifest"
# The program's own folder goes with its empty sub-folders; shared ones (bin, share/...) stay.
if [ -n "$prefix" ] && [ -d "$prefix/lib/vorn" ]; then
  find "$prefix/lib/vorn" -depth -type d -empty -delete
fi
if [ -n "$prefix" ]; then
  if command -v update-desktop-database >/dev/null && [ -d "$prefix/share/applications" ]; then
    update-desktop-database "$prefix/share/applications" || true
  fi
  if command -v update-mime-database >/dev/null && [ -d "$prefix/share/mime/packages" ]; then
    update-mime-database "$prefix/share/mime" || true
  fi
fi
echo "Removed what $manifest lists."
