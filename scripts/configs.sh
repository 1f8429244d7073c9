# shellcheck shell=bash
# The build options of the README's run and benchmark commands, sourced by run.sh, bench.sh
# and test.sh so that the test command builds exactly what those commands build.
# shellcheck disable=SC2034
release_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVL42_TESTS=OFF -DVL42_BENCH=OFF)
# shellcheck disable=SC2034
bench_options=(-DCMAKE_BUILD_TYPE=Release -DVL42_TESTS=OFF -DVL42_BENCH=ON)
