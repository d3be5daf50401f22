// Compiled against the link library: the app layer above it must not be
// visible, so this does not build.
#include "app/WindowSet.h"

int layeringUpward() { return 0; }
