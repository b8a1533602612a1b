// settings.ini from arbitrary bytes: whatever it holds, the settings read
// from it are playable (volumes in range, every key bound once), and writing
// them back gives a text that reads to the same settings.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzTimeLimit.h"
#include "IniText.h"
#include "Settings.h"
#include "morvax/mxDebug.h"

namespace {

bool sameSettings(const Settings& a, const Settings& b) {
    return a.fullscreen == b.fullscreen && a.renderer == b.renderer &&
           a.musicVolume == b.musicVolume && a.effectsVolume == b.effectsVolume &&
           a.keys == b.keys && a.language == b.language && a.recentServers == b.recentServers;
}

void checkPlayable(const Settings& settings) {
    const bool volumesOk = settings.musicVolume >= 0 && settings.musicVolume <= kMaxVolume &&
                           settings.effectsVolume >= 0 && settings.effectsVolume <= kMaxVolume;
    if (!volumesOk || !isUsable(settings.keys) ||
        settings.recentServers.size() > kMaxRecentServers) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzTimeLimit timeLimit;
    morvax_debug_filter = 0;  // a bad value logs a line; millions of them say nothing
    IniText ini;
    if (!ini.parse(std::string(reinterpret_cast<const char*>(data), size))) {
        return 0;
    }
    const Settings settings = readSettings(ini);
    checkPlayable(settings);

    writeSettings(settings, ini);
    const std::string written = ini.compose();
    IniText reread;
    if (!reread.parse(written) || !sameSettings(readSettings(reread), settings)) {
        std::abort();
    }
    return 0;
}
