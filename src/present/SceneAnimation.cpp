// Ant and bomb animation, derived once per step from how the players moved
// and where the bombs lie, so that a client animates snapshots the same way.

#include "Scene.h"
#include "World.h"

namespace {

constexpr int kAntFrameMs = 100;
constexpr int kAntLastFrame = 8;
constexpr int kBombFrameMs = 120;
constexpr int kRowDown = 0;
constexpr int kRowUp = 1;
constexpr int kRowSideways = 2;

}  // namespace

void Scene::step(const World& world, int dtMs) {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        updateAntAnimation(slot, world, dtMs);
    }
    updateBombAnimation(dtMs);
}

void Scene::updateAntAnimation(int slot, const World& world, int dtMs) {
    if (!isPlayerSlot(slot)) {
        return;
    }
    AntAnim& ant = mAnts[slot];
    const Player& p = world.mPlayers[slot];
    // The action starts only on the step a bomb first lies under an active ant, not while it stays
    // there, and never restarts one already playing.
    const bool bombAtSelf = p.mActive && world.mMap.hasBombAt(p.cellX(), p.cellY());
    if (bombAtSelf && !ant.prevBombAtSelf && !ant.actionPlaying) {
        ant.actionPlaying = true;
        ant.frame = 0;
        ant.timerMs = kAntFrameMs;
    }
    ant.prevBombAtSelf = bombAtSelf;

    // Movement is any exact change since the last step, which is why resetAntAnimState sets lastX
    // and lastY to where the ant stands.
    const float dx = p.mX - ant.lastX;
    const float dy = p.mY - ant.lastY;
    ant.lastX = p.mX;
    ant.lastY = p.mY;

    const bool moving = dx != 0.0f || dy != 0.0f;
    if (moving) {
        ant.actionPlaying = false;
        // Vertical motion wins: a diagonal step shows the down or up row, and facingLeft keeps its
        // last sideways value.
        if (dy != 0.0f) {
            ant.row = dy > 0.0f ? kRowDown : kRowUp;
        } else {
            ant.row = kRowSideways;
            ant.facingLeft = dx < 0.0f;
        }
    }

    // Standing still shows frame 0 and leaves the timer as it was.
    if (!moving && !ant.actionPlaying) {
        ant.frame = 0;
        return;
    }
    // At most one frame per step: timer 100 and dt 250 give -150, then -50 and one frame on; the
    // next step advances again. Past frame 8 the cycle wraps and an action ends.
    ant.timerMs -= dtMs;
    if (ant.timerMs <= 0) {
        ant.timerMs += kAntFrameMs;
        if (++ant.frame > kAntLastFrame) {
            ant.frame = 0;
            ant.actionPlaying = false;
        }
    }
}

void Scene::updateBombAnimation(int dtMs) {
    mBombAnimTimerMs += dtMs;
    // Unlike the ants, a long step skips frames: timer 100 plus dt 150 is 250, two frames on with
    // 10 ms left.
    while (mBombAnimTimerMs >= kBombFrameMs) {
        mBombAnimTimerMs -= kBombFrameMs;
        mBombAnimFrame = (mBombAnimFrame + 1) % kBombFrames;
    }
}

void Scene::resetAntAnimState(int slot, const World& world) {
    if (!isPlayerSlot(slot)) {
        return;
    }
    AntAnim fresh;
    // The first step after a reset or spawn must not count as movement.
    fresh.lastX = world.mPlayers[slot].mX;
    fresh.lastY = world.mPlayers[slot].mY;
    mAnts[slot] = fresh;
}

void Scene::onRoundReset(const World& world) {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        resetAntAnimState(slot, world);
    }
    mBombAnimTimerMs = 0;
    mBombAnimFrame = 0;
}

void Scene::onSlotSeated(int slot, const World& world) {
    resetAntAnimState(slot, world);
}

const AntAnim& Scene::ant(int slot) const {
    // Out-of-range slots get a default animation with static lifetime, so the returned reference
    // stays valid.
    static const AntAnim kNone;
    return isPlayerSlot(slot) ? mAnts[slot] : kNone;
}

void Scene::setAnt(int slot, const AntAnim& anim) {
    if (isPlayerSlot(slot)) {
        mAnts[slot] = anim;
    }
}

void Scene::setBombAnimation(int frame, int timerMs) {
    // No range check here; renderBombs draws board tile 5 for a frame outside 0 to 7.
    mBombAnimFrame = frame;
    mBombAnimTimerMs = timerMs;
}
