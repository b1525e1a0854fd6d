# Sourced by scripts/tsan.sh, and by hand before running tests of the
# ThreadSanitizer build (`. scripts/tsan-env.sh; cd build-tsan; setarch -R
# ctest --test-dir tests/agent/folder -R ...`). Any report makes the program
# end with a non-zero exit; reports that lie wholly inside libfbclient are
# suppressed by scripts/tsan.supp, nothing of ours.
wk_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export TSAN_OPTIONS="suppressions=${wk_root}/scripts/tsan.supp:second_deadlock_stack=1:exitcode=66:print_suppressions=0"
unset wk_root
