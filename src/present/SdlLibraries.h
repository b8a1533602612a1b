#pragma once
// SDL and the image and font libraries: the one place that starts and stops
// them, for the game, the replay viewer, the export and the renderer probe.

#include <cstdint>

// What to start beside SDL's own subsystems.
enum SdlExtras : unsigned {
    kSdlNoExtras = 0,
    // Pads: without them the game plays on keys alone, so a failure is logged only.
    kSdlPads = 1u << 0,
    // PNG images and TrueType fonts.
    kSdlImagesAndFonts = 1u << 1,
};

// False when SDL itself did not start; a library that does not start shows
// up later as a missing window, picture or text.
bool startSdl(std::uint32_t subsystems, unsigned extras);
// Stops everything startSdl started.
void stopSdl();
