// Empty hooks of the frame for parts of the game that are not built yet.
// When a part lands, its real definition goes into that part's own file and
// the stub here is deleted.

#include "ZindrelEngine.h"

#include "morvax/mxDebug.h"

