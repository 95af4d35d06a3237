// The test build's fault hooks: the board stops itself dead (SIGKILL) at a chosen
// point, so that a test of "killed at any moment" kills it at that moment rather than
// by luck of timing. ZADER_BOARD_KILL_AT names the point: "write:N" (the Nth write
// to the database, after it ran inside its transaction) or "proof:N" (the Nth proof,
// while its child runs). Without the test build's hooks these do nothing.
#pragma once

void FaultAtWrite();
void FaultWhileProving();
