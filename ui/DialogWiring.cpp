#include "ui/DialogWiring.h"

CDialogSeams MakeDialogSeams()
{
    CDialogSeams seams;
    // The account dialog, the rule sheet's AddRule, "New Email Address" and
    // About are plugged in here as they become available; until then the
    // window does not offer their commands.
    return seams;
}
