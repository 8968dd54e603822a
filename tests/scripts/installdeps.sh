#!/bin/sh
# install-deps.sh on a machine that has everything runs no apt-get; one missing package is
# all it asks apt-get for. dpkg-query, apt-get and sudo are stubs on PATH; the dpkg-query
# stub reports a virtual package (one that only other packages provide) as not installed,
# as dpkg does.
set -e
script=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-installdeps.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat > "$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for name; do :; done
case " libqt6core5compat6-dev $MISSING " in
  *" $name "*) printf 'unknown ok not-installed'; exit 0 ;;
esac
printf 'install ok installed'
STUB
cat > "$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >> "$CALLS"
STUB
cat > "$work/bin/sudo" <<'STUB'
#!/bin/sh
"$@"
STUB
chmod +x "$work/bin/"*
export CALLS="$work/calls"

: > "$CALLS"
MISSING= PATH="$work/bin:$PATH" sh "$script"
if [ -s "$CALLS" ]; then
  echo "FAIL: apt-get ran with everything installed:"; cat "$CALLS"; exit 1
fi

: > "$CALLS"
MISSING=biber-not-needed PATH="$work/bin:$PATH" sh "$script"
if [ -s "$CALLS" ]; then echo "FAIL: apt-get ran for a package the script does not need"; exit 1; fi

: > "$CALLS"
MISSING=qtkeychain-qt6-dev PATH="$work/bin:$PATH" sh "$script"
grep -q "install .*qtkeychain-qt6-dev" "$CALLS" || { echo "FAIL: the missing package was not installed:"; cat "$CALLS"; exit 1; }
if grep -q "install .*cmake" "$CALLS"; then echo "FAIL: an installed package was installed again"; exit 1; fi
