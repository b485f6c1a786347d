#pragma once
// Ends the program in order when the operating system asks it to stop
// (SIGTERM, SIGINT, SIGHUP): the handler runs in the event loop, so open
// transactions are ended and the database engine is shut down as on a
// normal close.

#include <functional>

namespace core {

// Installs the handlers; the function is called on the main thread.
void onTerminationRequest(std::function<void()> handler);

}  // namespace core
