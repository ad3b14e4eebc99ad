#pragma once
// The game thread's scheduling priority. Best effort: a system that refuses the change leaves
// the thread as it was, and nothing is lowered that could not be raised back.
namespace qv::platform {

enum class ThreadPriority { Lowest, Highest };

void SetGameThreadPriority(ThreadPriority priority);

}  // namespace qv::platform
