#pragma once

// One process-wide set of worker threads, sized to the processors this
// process may run on (at most twelve threads a call), that engine calls fan
// their work out to.
//
// A call hands over a numbered list of tasks and takes part itself: it runs
// tasks on its own thread while idle workers take the rest, and it returns
// only once every task it started has finished, so no work outlives the
// call. Two calls at once share the same workers (each also runs on its
// caller's thread), so together they never use more threads than there are
// processors plus their callers, and neither can wait on the other: a call
// whose tasks no worker takes runs them all itself.
//
// SORVO_THREADS=N in the environment caps the threads of a call at N (1:
// everything on the caller's thread), for measuring; the app never sets it.

#include <cstddef>
#include <functional>

namespace SorvoPool {

// Threads one call can use at most: the workers and the caller.
std::size_t width();

// Runs task(0) … task(count - 1), each exactly once unless one throws: then
// tasks not yet begun are skipped and, once the running ones end, the
// exception of the lowest-numbered task that threw is rethrown. Tasks may
// call run() themselves. task(0) always runs on the caller's thread.
void run(std::size_t count, const std::function<void(std::size_t)>& task);

}  // namespace SorvoPool
