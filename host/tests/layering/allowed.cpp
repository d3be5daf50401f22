// Compiled against the link library: the layers below it are visible.
#include "account/AccountFlows.h"
#include "link/LinkHandler.h"
#include "store/Store.h"

int layeringAllowed() { return 0; }
