// An opt-in trace for testing the built game from outside: with POMURIKONE_TRACE=1 in the
// environment, every frame writes one line of state to standard error. Off, it costs one test.
#pragma once

// Called once a frame after the update: the keys sampled and the state they led to.
void TraceFrame();
