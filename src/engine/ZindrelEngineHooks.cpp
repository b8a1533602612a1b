// Empty hooks of the frame for parts of the game that are not built yet.
// When a part lands, its real definition goes into that part's own file and
// the stub here is deleted.

#include "ZindrelEngine.h"

#include "morvax/mxDebug.h"

// Saved games
bool ZindrelEngine::saveMap() {
    return false;
}
bool ZindrelEngine::loadMap() {
    return false;
}
bool ZindrelEngine::saveGame() {
    return false;
}
bool ZindrelEngine::loadGame() {
    return false;
}

// Network play: start in init (falling back to local play), stop in close.
// Without a server or client to start, every network game falls back at once,
// so --server and --connect still give a playable local game.
void ZindrelEngine::startNetwork() {
    if (mNetMode == NET_MODE_SERVER) {
        mxLog(MX_LOG_ERROR, "Can't start server on port %d, falling back to local mode",
              static_cast<int>(mNetPort));
    } else if (mNetMode == NET_MODE_CLIENT) {
        mxLog(MX_LOG_ERROR, "Can't connect to %s:%d, falling back to local mode",
              mConnectHost.c_str(), static_cast<int>(mNetPort));
    }
    mNetMode = NET_MODE_LOCAL;
}
void ZindrelEngine::stopNetwork() {}
void ZindrelEngine::updateServer(int /*dtMs*/) {}
void ZindrelEngine::updateClient(int /*dtMs*/) {}
