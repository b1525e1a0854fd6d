// The scheduler pauses its folder work between 22:30 and 22:59 local time.
// Tests that drive the scheduler (in this process or through the headless
// driver) call KeepClearOfNightPause() first: near that half hour it moves
// the process's local time zone an hour west (TZ, inherited by the programs
// the test starts), so their outcome does not hang on when they run.
#pragma once

void KeepClearOfNightPause();
