/*
 * Creates the shared watcher on the first call to instance().
 */
#include "ui/look_watcher.h"

LookWatcher &LookWatcher::instance()
{
    static LookWatcher watcher;
    return watcher;
}
