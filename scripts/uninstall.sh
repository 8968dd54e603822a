#!/bin/sh
# Removes installed Vorns. Each install lists what it wrote (the program's tree, the command
# link, the menu entry, the icon and the file type) in <prefix>/lib/vorn/installed-files.txt,
# and the build folder lists every prefix it installed to. For each install: every listed
# file under its prefix, then the program's own folders once they are empty, then the
# desktop's menu and file types are refreshed.
# Usage: sh scripts/uninstall.sh [build folder | install prefix]...   (default: build)
# (with sudo for a prefix such as /usr/local)
set -e
[ $# -gt 0 ] || set -- build

removed=0

# Removes the install at prefix as the list names it; only paths under the prefix.
remove_install() {
  prefix=$1
  list=$2
  count=0
  while IFS= read -r path || [ -n "$path" ]; do
    [ -n "$path" ] || continue
    case "$path" in
      "$prefix"/*) ;;
      *) continue ;;
    esac
    case "$path" in
      */../*|*/..) continue ;;
    esac
    if [ -L "$path" ] || [ -f "$path" ]; then
      rm -f -- "$path"
      count=$((count + 1))
    fi
  done < "$list"
  # The program's own folder goes with its empty sub-folders; shared ones (bin, share/...) stay.
  if [ -d "$prefix/lib/vorn" ] && [ ! -L "$prefix/lib/vorn" ]; then
    find "$prefix/lib/vorn" -depth -type d -empty -delete
  fi
  if command -v update-desktop-database >/dev/null && [ -d "$prefix/share/applications" ]; then
    update-desktop-database "$prefix/share/applications" || true
  fi
  if command -v update-mime-database >/dev/null && [ -d "$prefix/share/mime/packages" ]; then
    update-mime-database "$prefix/share/mime" || true
  fi
  if [ "$count" -eq 0 ]; then
    echo "Found no file of the install in $prefix: nothing removed there." >&2
    return 0
  fi
  echo "Removed the install in $prefix ($count files)."
  removed=$((removed + 1))
}

# The install at prefix, by its own list; quietly nothing where none is left.
remove_prefix() {
  prefix=${1%/}
  if [ -f "$prefix/lib/vorn/installed-files.txt" ]; then
    # The list is read from a copy: removing the install removes the list too.
    copy=$(mktemp)
    cp "$prefix/lib/vorn/installed-files.txt" "$copy"
    # The list names files by the prefix as the install was given it; a prefix reached
    # through a link, or named another way, is the same folder by another name.
    recorded=$(sed -n 's#/*lib/vorn/installed-files\.txt$##p' "$copy" | head -n 1)
    if [ -n "$recorded" ] && [ "$recorded" != "$prefix" ] && [ -d "$recorded" ] \
      && [ "$(cd "$recorded" && pwd -P)" = "$(cd "$prefix" && pwd -P)" ]; then
      prefix=$recorded
    fi
    remove_install "$prefix" "$copy"
    rm -f "$copy"
    return 0
  fi
  return 1
}

for target in "$@"; do
  if [ -f "$target/lib/vorn/installed-files.txt" ]; then
    remove_prefix "$(cd "$target" && pwd -P)"
    continue
  fi
  if [ ! -f "$target/install_prefixes.txt" ] && [ ! -f "$target/install_manifest.txt" ]; then
    echo "$target is neither a build folder that installed Vorn nor an installed Vorn." >&2
    exit 1
  fi
  if [ -f "$target/install_prefixes.txt" ]; then
    while IFS= read -r prefix || [ -n "$prefix" ]; do
      [ -n "$prefix" ] || continue
      remove_prefix "$prefix" || true
    done < "$target/install_prefixes.txt"
  fi
  # An install made before installs kept their own lists: the build's last manifest.
  if [ -f "$target/install_manifest.txt" ]; then
    prefix=$(sed -n 's#^\(.*\)/lib/vorn/.*$#\1#p' "$target/install_manifest.txt" | head -n 1)
    if [ -n "$prefix" ] && [ -d "$prefix/lib/vorn" ]; then
      remove_install "$prefix" "$target/install_manifest.txt"
    fi
  fi
done
if [ "$removed" -eq 0 ]; then
  echo "No installed Vorn was found to remove."
fi
