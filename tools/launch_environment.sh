#!/usr/bin/env bash
# The environment the app starts in from this checkout (run.sh), and in which bench.sh measures
# it. The installed menu entry sets the same (resources/tarn-kest.desktop).

# glibc backs the large blocks of the heap with transparent huge pages: a long draft fills a few
# hundred megabytes at start, and where page faults are dear (a virtual machine) one fault per
# 2 MB instead of per 4 KB halves the start (a 10 MB draft on the 2-core build machine: 420 ms to
# the first frame, 210 ms so).
kest_launch_environment() {
    export GLIBC_TUNABLES="${GLIBC_TUNABLES:+${GLIBC_TUNABLES}:}glibc.malloc.hugetlb=1"
}
