// Couch play: pads joining and leaving local play, and the slots they steer.
// A pad takes a slot as a network client does: with a fresh ant at the
// slot's spawn cell, handed back to the computer when it goes.

#include <SDL.h>

#include "ZindrelEngine.h"

void ZindrelEngine::handlePadEvent(const SDL_Event& event) {
    const Pads::Request request = mLocalInput->padEvent(event);
    // A client's game is not this machine's to change; in the test mode
    // nobody sits here, so no pad asks anything.
    if (mSession.isClient()) {
        return;
    }
    switch (request.kind) {
        case Pads::Request::kJoin: {
            // On a server the network holds slots 1 to 3.
            const int slot = mSession.isLocal() ? mLocalInput->slotForNewPad() : -1;
            if (slot >= 0) {
                mLocalInput->seatPad(request.pad, slot);
                seatPerson(slot);
            }
            break;
        }
        case Pads::Request::kLeave:
            emptySlot(request.slot);
            break;
        case Pads::Request::kPause:
            togglePause();
            break;
        default:
            break;
    }
    // A bomb button pressed while the game stands still lays nothing later.
    if (mRounds.paused()) {
        mLocalInput->resetPadPulses();
    }
}

bool ZindrelEngine::padPlaysSlot(int slot, NetInputMsg& in, int dtMs) {
    if (!mLocalInput->padHoldsSlot(slot)) {
        return false;
    }
    // A new round or a loaded game may have left the slot empty or the
    // computer's; the pad's player comes back in with a fresh ant.
    if (!mWorld.mPlayers[slot].mActive || mWorld.mSlotIsAi[slot]) {
        seatPerson(slot);
    }
    return mLocalInput->padInput(slot, in, dtMs);
}
