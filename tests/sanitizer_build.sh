# Sourced by the tests that hand a built plug-in to another program (a host, a scanner). A
# sanitizer build's plug-in loads only into a program that brings the sanitizer's runtime, so
# those tests skip it (exit 77); the release build is the one hosts load. (ldd's output is read
# whole first: grep -q stopping early would kill ldd with SIGPIPE, and with pipefail that would
# read as "no sanitizer".)
skip_for_sanitizer_build() {  # plug-in file, the program that would load it
  local dependencies
  dependencies=$(ldd "$1" 2>/dev/null || true)
  if grep -qE 'lib(asan|tsan|ubsan)\.so' <<<"$dependencies"; then
    echo "skipped: sanitizer build ($2 runs the release build)"
    exit 77
  fi
}
