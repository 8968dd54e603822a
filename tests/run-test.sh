#!/bin/sh
# Runs one test executable with a fresh, empty home folder that is removed afterwards.
home=$(mktemp -d "${TMPDIR:-/tmp}/vorn-test-home.XXXXXX") || exit 1
HOME=$home
XDG_CONFIG_HOME=$home/.config
XDG_DATA_HOME=$home/.local/share
XDG_RUNTIME_DIR=$home/runtime
export HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_RUNTIME_DIR
# Qt's watchdog ends a test function after five minutes: a power-cut row under the sanitizer
# on two busy cores may take longer.
QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-1200000}
export QTEST_FUNCTION_TIMEOUT
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$@"
rc=$?
rm -rf "$home"
exit $rc
