// A plug-in entry point wrapped for a test host. The effect record's processing calls
// (effProcessEvents and processReplacing) run inside a TAudioCallScope and the plug-in's calls back
// to the host run outside it, so that only the plug-in's own work on the audio side is counted.
// Automation notices are answered here, since they come from any thread and the test host takes
// calls only from the thread that drives it. One guarded plug-in at a time.
#pragma once
#include <cstdint>

#include "klTestHost.h"

// The entry to hand to TTestHost in place of Real.
TVstEntry GuardedEntry(TVstEntry Real);
// audioMasterAutomate calls of the guarded plug-in since it was opened.
int64_t GuardedAutomations();
