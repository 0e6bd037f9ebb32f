#pragma once

#include "ui/DialogSeams.h"

// The dialogs the program's main window is given.
CDialogSeams MakeDialogSeams();
