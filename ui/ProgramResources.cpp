#include "ui/ProgramResources.h"

#include <QtGlobal>

#include <mutex>

// Outside any namespace, as the resource compiler's function is.
static void RegisterZolvaneResources()
{
    Q_INIT_RESOURCE(zolvane);
}

void LoadProgramResources()
{
    static std::once_flag once;
    std::call_once(once, RegisterZolvaneResources);
}
