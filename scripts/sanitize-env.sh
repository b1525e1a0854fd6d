# Sourced by scripts/sanitize.sh, and by hand before running tests of the
# sanitizer build (`. scripts/sanitize-env.sh; cd build-asan; ctest -R ...`).
# Every report stops the program with a non-zero exit, leaks included; leaks
# inside system libraries are suppressed by scripts/lsan.supp, nothing of ours.
wk_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:check_initialization_order=1:strict_init_order=1:print_summary=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:report_error_type=1"
export LSAN_OPTIONS="suppressions=${wk_root}/scripts/lsan.supp:print_suppressions=0"
unset wk_root
