/*
 * Keeps the run's hooks in one function-local static; setCirculationHooks overwrites it by
 * assignment and circulationHooks reads it.
 */
#include "circulation_hooks.h"

namespace tushu::circulation {

namespace {

CirculationHooks &runHooks()
{
    static CirculationHooks hooks;
    return hooks;
}

} // namespace

const CirculationHooks &circulationHooks()
{
    return runHooks();
}

void setCirculationHooks(const CirculationHooks &hooks)
{
    runHooks() = hooks;
}

} // namespace tushu::circulation
