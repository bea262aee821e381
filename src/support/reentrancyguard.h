#pragma once

#include <QString>
#include <functional>

namespace farbidder::support {

// Marks the dispatch of what arrived over the network (a frame of the message manager, an answer
// of the data server) for as long as it lasts. Everything runs on the one event-loop thread, so
// one depth counter serves the whole program.
class TNetworkDispatch {
public:
    TNetworkDispatch();
    ~TNetworkDispatch();
    TNetworkDispatch(const TNetworkDispatch&) = delete;
    TNetworkDispatch& operator=(const TNetworkDispatch&) = delete;

    static bool Active();
};

// A handler of the network that runs a nested event loop or opens a modal window lets the next
// frame, timer or log-in run in the middle of its work (and a socket whose read is still on the
// stack is not read again meanwhile). The guard makes that visible: once installed (debug and
// test builds), every turn of an event loop started while a network dispatch is on the stack,
// and every modal prompt asked for then (CheckNoNetworkDispatch), is reported with the stack on
// the standard error and handed to the handler, which aborts unless replaced.
void InstallReentrancyGuard();
// For code about to open something modal: reported as above when a dispatch is on the stack.
void CheckNoNetworkDispatch(const char* what);

// What the guard does with a report (the stack is already written); null restores the abort.
// A test that shows the guard firing puts a recorder here.
void SetReentryHandler(std::function<void(const QString& what)> handler);

} // namespace farbidder::support
