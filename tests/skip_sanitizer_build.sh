# Sourced by the checks that run a host's own scanner on a plug-in file ($1): a sanitizer build's
# plug-in needs the sanitizer runtime preloaded into the scanner, which then hangs in a system
# library's exit handler, so such a build is skipped (exit 77); the release build is what hosts
# load. (ldd's output is read whole first: grep -q stopping early would kill ldd with SIGPIPE,
# and with pipefail that would read as "no sanitizer".)
dependencies=$(ldd "$1" 2>/dev/null || true)
if grep -qE 'lib(asan|tsan|ubsan)\.so' <<<"$dependencies"; then
  echo "skipped: sanitizer build (the scanner runs on the release build)"
  exit 77
fi
