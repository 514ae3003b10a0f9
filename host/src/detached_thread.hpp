#pragma once
// The host's timer threads: started once, never joined.

#include <functional>

namespace host {

inline constexpr char kSpawnFailedText[] = "failed to spawn thread";

// Runs `work` on a detached thread of its own. When the system refuses the
// thread the program stops fail-fast with kSpawnFailedText.
void spawn_detached(std::function<void()> work);

}  // namespace host
