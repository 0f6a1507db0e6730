/*
 * Registers the compiled login resources once per process; the dialog constructors call it before
 * loading their forms.
 */
#include "LoginResources.h"

#include <VantiroResources.h>

#include <QtGlobal>

#include <atomic>

static void initLoginQrc()
{
    Q_INIT_RESOURCE(login);
}

void LoginResources::ensure()
{
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        initLoginQrc();
    ensureVantiroResources();
}
