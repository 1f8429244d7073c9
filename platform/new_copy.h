// Starting a fresh copy of the program, for a restart that lets the new copy set itself up
// for the changed displays.
//
// The copy is detached: it runs in a session of its own and is not this process's child
// (an intermediate process that ends at once stands between them), so nothing waits for it
// and it outlives this process. It gets no arguments (argv[0] only), this process's
// environment and current directory, the standard descriptors 0 to 2 and no other, an
// empty signal mask.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Starts program (an executable's path) as described above. True when the new process is
// running program (its exec succeeded); false when a process could not be made or the
// exec failed (nothing is left running then). Any thread.
bool StartDetachedProcess(const std::string& program);

// Starts a new copy of this program (/proc/self/exe) through StartDetachedProcess, or
// through the starter a test installed. Same result.
bool StartNewCopy();

// What StartNewCopy does instead, for tests (so that a test's process does not start
// itself again); an empty function restores the real start.
using NewCopyStarter = std::function<bool()>;
void SetNewCopyStarter(NewCopyStarter starter);

}  // namespace platform
