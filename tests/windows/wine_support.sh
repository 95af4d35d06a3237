# Shared by the Windows tests (sourced): Wine with the build folder's own prefix
# (ZADER_WINEPREFIX, made by wine_prefix.sh), quiet, with no installer of Mono or Gecko
# asked for. "$wine" PROGRAM ARGS... runs a Windows program (a command, not a function,
# so that a program started with & has its own process id).
: "${ZADER_WINEPREFIX:?ZADER_WINEPREFIX names the Wine prefix}"
export WINEPREFIX="$ZADER_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
