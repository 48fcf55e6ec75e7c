#!/usr/bin/env bash
# scripts/skipped-tests: the reason each skipped test gives, read from ctest's JUnit files, for a
# Google Test skip, a script that exits 77 and one that says nothing; XML escapes undone; a later
# record of the same test (a second run in the same folder) wins; tests that ran are not listed.
# Usage: tool_skipped_tests_test.sh SKIPPED_TESTS_SCRIPT
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build" "$work/build-asan"
cat >"$work/build/first.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="5">
	<testcase name="Locale.CommaDigits" classname="Locale.CommaDigits" time="0.01" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>[ RUN      ] Locale.CommaDigits
/src/tests/a_test.cpp:69: Skipped
no locale with a decimal comma installed
(make one: scripts/setup)
[  SKIPPED ] Locale.CommaDigits (0 ms)
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] Locale.CommaDigits
</system-out>
	</testcase>
	<testcase name="host_scan" classname="host_scan" time="0.01" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out>looking for &lt;hosts&gt; &amp; scanners
skipped: Ardour 7 is not installed (&quot;scripts/setup host&quot;)
</system-out>
	</testcase>
	<testcase name="quiet_skip" classname="quiet_skip" time="0.01" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out></system-out>
	</testcase>
	<testcase name="Windows.Render" classname="Windows.Render" time="0.01" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>/src/x.cpp:30: Skipped
PEKTCHORUS_WINDOWS_RENDER is not set
[  SKIPPED ] Windows.Render (0 ms)
</system-out>
	</testcase>
	<testcase name="ran" classname="ran" time="0.01" status="run">
		<system-out>skipped: a word in the output of a test that ran
</system-out>
	</testcase>
</testsuite>
XML
cat >"$work/build/second.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="1">
	<testcase name="Windows.Render" classname="Windows.Render" time="0.01" status="run">
		<system-out>[       OK ] Windows.Render (5 ms)
</system-out>
	</testcase>
</testsuite>
XML
# The same test skipped in another folder is listed for that folder.
sed 's/Windows.Render/Other.Skip/' "$work/build/first.xml" >"$work/build-asan/only.xml"

actual=$(cd "$work" && "$script" build/first.xml build/second.xml missing/none.xml)
expected="  build: Locale.CommaDigits: no locale with a decimal comma installed (make one: scripts/setup)
  build: host_scan: Ardour 7 is not installed (\"scripts/setup host\")
  build: quiet_skip: SKIP_RETURN_CODE=77"
status=0
if [ "$actual" != "$expected" ]; then
  echo "FAIL: listed"; echo "$actual"; echo "expected"; echo "$expected"; status=1
fi
actual=$(cd "$work" && "$script" build/first.xml build-asan/only.xml build/second.xml | grep -c Other.Skip)
[ "$actual" = 1 ] || { echo "FAIL: a skip in another folder listed $actual times"; status=1; }
actual=$(cd "$work" && "$script" build/second.xml)
[ "$actual" = "  none" ] || { echo "FAIL: with nothing skipped: $actual"; status=1; }
[ $status -eq 0 ] && echo "skipped tests listed with their reasons"
exit $status
