// Ogg Vorbis encoding through libvorbisenc. A fixed stream serial number
// keeps the output identical from build to build.

#include <vorbis/vorbisenc.h>

#include <cstdio>

#include "Audio.h"

namespace assetgen {
namespace {

// Number of frames handed to the encoder per analysis buffer; the last chunk may be shorter.
constexpr int kChunkFrames = 4096;

struct Encoder {
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    ogg_stream_state os;
};

// Returns true only if the header and body are both fully written; a failed header write skips the
// body.
bool writePage(std::FILE* f, const ogg_page& page) {
    return std::fwrite(page.header, 1, page.header_len, f) ==
               static_cast<size_t>(page.header_len) &&
           std::fwrite(page.body, 1, page.body_len, f) == static_cast<size_t>(page.body_len);
}

bool writeHeaders(Encoder& enc, std::FILE* f) {
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&enc.vd, &enc.vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&enc.os, &header);
    ogg_stream_packetin(&enc.os, &comments);
    ogg_stream_packetin(&enc.os, &codebooks);
    ogg_page page;
    bool ok = true;
    // Flushing forces the three header packets onto their own pages before any audio. Keeping ok
    // on the right means every page is still written after a failure.
    while (ogg_stream_flush(&enc.os, &page) != 0) {
        ok = writePage(f, page) && ok;
    }
    return ok;
}

// Moves every finished block into pages and writes them.
bool drainBlocks(Encoder& enc, std::FILE* f) {
    bool ok = true;
    ogg_packet packet;
    ogg_page page;
    // Each ready block is analysed, passed through the bitrate manager, and its packets are
    // appended to the stream. pageout returns only full pages, so some data waits for a later
    // call.
    while (vorbis_analysis_blockout(&enc.vd, &enc.vb) == 1) {
        vorbis_analysis(&enc.vb, nullptr);
        vorbis_bitrate_addblock(&enc.vb);
        while (vorbis_bitrate_flushpacket(&enc.vd, &packet) != 0) {
            ogg_stream_packetin(&enc.os, &packet);
            while (ogg_stream_pageout(&enc.os, &page) != 0) {
                ok = writePage(f, page) && ok;
            }
        }
    }
    return ok;
}

bool encodeSamples(Encoder& enc, const Sound& sound, std::FILE* f) {
    const size_t frames = sound.frames();
    bool ok = true;
    for (size_t pos = 0; pos < frames; pos += kChunkFrames) {
        // For 10000 frames the chunks are 4096, 4096 and 1808.
        int n = static_cast<int>(std::min<size_t>(kChunkFrames, frames - pos));
        float** buffer = vorbis_analysis_buffer(&enc.vd, n);
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < sound.channels; ++c) {
                // De-interleaves the samples: sample c of frame pos + i moves into channel c's
                // buffer.
                buffer[c][i] = sound.samples[(pos + i) * sound.channels + c];
            }
        }
        vorbis_analysis_wrote(&enc.vd, n);
        ok = drainBlocks(enc, f) && ok;
    }
    // This lets the final drain emit the remaining blocks.
    vorbis_analysis_wrote(&enc.vd, 0);  // end of stream
    return drainBlocks(enc, f) && ok;
}

}  // namespace

bool writeOgg(const std::string& path, const Sound& sound, float quality) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    Encoder enc;
    vorbis_info_init(&enc.vi);
    bool ok = vorbis_encode_init_vbr(&enc.vi, sound.channels, kSampleRate, quality) == 0;
    if (ok) {
        vorbis_comment_init(&enc.vc);
        vorbis_comment_add_tag(&enc.vc, "TITLE", "zindrel");
        vorbis_analysis_init(&enc.vd, &enc.vi);
        vorbis_block_init(&enc.vd, &enc.vb);
        ogg_stream_init(&enc.os, 0x5A1D);
        // Samples are encoded only when the headers were written.
        ok = writeHeaders(enc, f) && encodeSamples(enc, sound, f);
        // Teardown runs in the reverse order of setup.
        ogg_stream_clear(&enc.os);
        vorbis_block_clear(&enc.vb);
        vorbis_dsp_clear(&enc.vd);
        vorbis_comment_clear(&enc.vc);
    } else {
        std::fprintf(stderr, "assetgen: vorbis encoder setup failed for %s\n", path.c_str());
    }
    vorbis_info_clear(&enc.vi);
    // A failing close also makes the result false, even when every write succeeded.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

}  // namespace assetgen
