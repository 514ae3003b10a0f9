#pragma once
// One running instance per user: the lock that marks the first instance and
// the hand-over endpoint through which a second launch passes its command
// line. Names come from the application identifier with the suffixes
// "-sim" (lock), "-sic" (endpoint class) and "-siw" (endpoint window).

#include <functional>
#include <memory>
#include <string>

#include "platform/common/handover_message.hpp"

namespace platform {

// Held by the first instance; releasing it (destruction) frees the lock and
// closes the endpoint, in that order.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
};

// Delivers a received message; called on the event-loop thread.
using HandoverReceiver = std::function<void(const HandoverMessage&)>;

// Posts work to the event loop (the back end's own dispatch).
using MainThreadPoster = std::function<void(std::function<void()>)>;

struct InstanceDecision {
  bool first = true;
  std::unique_ptr<InstanceLock> lock;  // set for the first instance
};

// Tries to become the first instance. The first instance's endpoint calls
// `receiver` (through `post`) for each message.
InstanceDecision acquire_single_instance(const std::string& identifier, HandoverReceiver receiver,
                                         MainThreadPoster post);

// Second instance: finds the endpoint (40 tries, 25 ms apart), sends the
// message (10000 ms time-out). The outcome is not reported: the caller ends
// the process with status 0 either way.
void hand_over_to_first_instance(const std::string& identifier, const HandoverMessage& message);

}  // namespace platform
