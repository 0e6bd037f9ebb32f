#pragma once

// Makes the program's pictures (res/zolvane.qrc) available; they live in a
// static library, whose resources are registered only when asked for.
void LoadProgramResources();
