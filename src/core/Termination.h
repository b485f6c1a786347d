#pragma once
// Ends the program in order when the operating system asks it to stop
// (SIGTERM, SIGINT, SIGHUP): the request is taken in the event loop of the
// moment (a box's, a wait's or the main one), written to the trace log, and
// handed to the program's handler, so open transactions are ended and the
// database engine is shut down as on a normal close.
//
// The database client library installs handlers of its own for these
// signals when it first attaches a database: the handling is installed before
// the first attachment and installed again right after it, so the program
// keeps the request at every point of its start-up.

#include <functional>

namespace core {

// Installs (or installs again) the signal handling. Needs the application object.
void installTerminationHandling();
// The program's handler, called on the main thread after the request was
// traced; without one, every running event loop ends and
// terminationRequested() tells the start-up to stop.
void onTerminationRequest(std::function<void()> handler);
// Whether the operating system asked the program to stop.
bool terminationRequested();
// Waits the given time with the events going on (user input excluded); a
// termination request ends the wait. False when it was ended so.
bool waitUnlessTerminated(int ms);

}  // namespace core
