/*
 * Removes the caller's current processor from the set a new thread may run on; if a query fails or
 * no other processor is left, the thread keeps the affinity it inherited.
 */
#include "domain/import/side_task.h"

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace zm::imports {

void placeBesideCaller(std::thread& thread)
{
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    const int here = sched_getcpu();
    if (here < 0 || here >= CPU_SETSIZE || !CPU_ISSET(here, &allowed))
        return;
    CPU_CLR(here, &allowed);
    if (CPU_COUNT(&allowed) > 0)
        pthread_setaffinity_np(thread.native_handle(), sizeof allowed, &allowed);
#else
    (void)thread;
#endif
}

} // namespace zm::imports
