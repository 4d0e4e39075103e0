#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, for ctest (the build's emulator) and the Windows checks:
# quiet, in the Wine prefix scripts/windows-build.sh made (WINEPREFIX), without Wine's offers to install
# .NET or a browser engine, and without Wine's debugger, which a crashed program would wait for while it
# holds the test's output open.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winedbg.exe=}
exec wine "$@"
