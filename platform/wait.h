// Waiting. Every polling loop of the game calls WaitHook once per poll: it takes in
// key events, shows the screen and sleeps until the next timer tick or event, so
// no loop spins a core.
#pragma once

enum class WaitReason {
    Frame,  // the frame wait, polling the tick byte
    Timed,  // the title's and the "saving" notice's timed waits
    Key,    // the key wait, polling the key table
};

// Called by a polling loop each time its condition is not met yet.
void WaitHook(WaitReason reason);

// Called by the frame wait just before it returns: one frame has ended.
void FrameEnd();
