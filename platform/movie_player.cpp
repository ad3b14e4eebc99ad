/*
 * Plays a movie file by binding FFmpeg at run time, decoding the whole sound track up front and
 * decoding pictures one at a time as the clock reaches them. Open loads the libraries, sets up the
 * video decoder, fills the sound buffer and leaves the first picture pending. After Play,
 * UpdatePicture takes the pending pictures whose time has come, converts the newest to 32-bit
 * pixels and leaves the next one waiting. The sound runs separately in a stream callback that
 * shares an atomic frame cursor with the player. FFmpeg is called through `ff`, so LoadFfmpeg must
 * succeed before a decoder object or closer is used.
 */
#include "platform/movie_player.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/clock.h"
#include "platform/shared_library.h"
#include "platform/sound_device.h"

namespace qv::platform {

// Counts stereo frames, not samples. The player and the stream's callback each hold it by
// shared_ptr, so the callback's copy stays valid whatever happens to the player's.
struct MovieSoundCursor {
    std::atomic<size_t> frame{0};
};

namespace {

// The decoders' calls, bound when the first movie opens.
#define QV_FFMPEG_CALLS(X) \
    X(avformat, avformat_close_input) \
    X(avformat, avformat_open_input) \
    X(avformat, avformat_find_stream_info) \
    X(avformat, av_find_best_stream) \
    X(avformat, av_read_frame) \
    X(avcodec, avcodec_free_context) \
    X(avcodec, avcodec_find_decoder) \
    X(avcodec, avcodec_alloc_context3) \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_open2) \
    X(avcodec, avcodec_receive_frame) \
    X(avcodec, avcodec_send_packet) \
    X(avcodec, av_packet_alloc) \
    X(avcodec, av_packet_free) \
    X(avcodec, av_packet_unref) \
    X(avutil, av_frame_alloc) \
    X(avutil, av_frame_free) \
    X(avutil, av_frame_unref) \
    X(avutil, av_frame_move_ref) \
    X(avutil, av_channel_layout_default) \
    X(avutil, av_log_set_level) \
    X(avutil, av_rescale_q) \
    X(swscale, sws_getContext) \
    X(swscale, sws_freeContext) \
    X(swscale, sws_scale) \
    X(swresample, swr_alloc_set_opts2) \
    X(swresample, swr_init) \
    X(swresample, swr_get_out_samples) \
    X(swresample, swr_convert) \
    X(swresample, swr_free)

// Each member takes its pointer type from FFmpeg's own header, so a call with wrong arguments
// fails to compile even though the function is found at run time. A new call only needs a line in
// the list above.
struct FfmpegCalls {
#define QV_DECLARE(lib, fn) decltype(&::fn) fn = nullptr;
    QV_FFMPEG_CALLS(QV_DECLARE)
#undef QV_DECLARE
};

// Null until a movie has opened, and for the whole run when the libraries are not there.
const FfmpegCalls* ff = nullptr;

// Both statics are initialized once, so a failed load is remembered and not tried again. The table
// lives in a static, which keeps `ff` valid for the rest of the run.
bool LoadFfmpeg() {
    static const std::optional<FfmpegCalls> calls = []() -> std::optional<FfmpegCalls> {
        void* avutil = OpenSharedLibrary(QV_SONAME_AVUTIL);
        void* swresample = OpenSharedLibrary(QV_SONAME_SWRESAMPLE);
        void* swscale = OpenSharedLibrary(QV_SONAME_SWSCALE);
        void* avcodec = OpenSharedLibrary(QV_SONAME_AVCODEC);
        void* avformat = OpenSharedLibrary(QV_SONAME_AVFORMAT);
        FfmpegCalls c;
        bool ok = true;
// The bind stands left of `&& ok`, so every name is still tried after one has failed. A single
// missing function rejects the whole table.
#define QV_BIND(lib, fn) ok = BindFunction(lib, #fn, c.fn) && ok;
        QV_FFMPEG_CALLS(QV_BIND)
#undef QV_BIND
        if (!ok) return std::nullopt;
        return c;
    }();
    static const bool loaded = (ff = calls ? &*calls : nullptr) != nullptr;
    return loaded;
}

// The closers that take `&f` pass the address of their own parameter, because FFmpeg frees through
// a pointer to pointer and nulls it. A unique_ptr does not run its deleter on null, so a closer
// needs no check.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { ff->avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { ff->avcodec_free_context(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { ff->av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { ff->av_packet_free(&p); }
};
struct SwsCloser {
    void operator()(SwsContext* s) const { ff->sws_freeContext(s); }
};
struct SwrCloser {
    void operator()(SwrContext* s) const { ff->swr_free(&s); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;

// Ownership starts only after avformat_open_input succeeds: on failure FFmpeg frees the context
// itself. A later failure to read the stream info closes it through the owner.
FormatPtr OpenFormat(const std::filesystem::path& file) {
    AVFormatContext* f = nullptr;
    if (ff->avformat_open_input(&f, file.c_str(), nullptr, nullptr) < 0) return nullptr;
    FormatPtr owned(f);
    if (ff->avformat_find_stream_info(f, nullptr) < 0) return nullptr;
    return owned;
}

// Null when there is no decoder for the stream or it cannot be set up. The parameters must be
// copied into the context before it is opened, since the decoder reads size, rate and extra data
// from there.
CodecPtr OpenCodec(const AVStream* st) {
    const AVCodec* codec = ff->avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return nullptr;
    CodecPtr c(ff->avcodec_alloc_context3(codec));
    if (!c || ff->avcodec_parameters_to_context(c.get(), st->codecpar) < 0) return nullptr;
    if (ff->avcodec_open2(c.get(), codec, nullptr) < 0) return nullptr;
    return c;
}

constexpr int kOutChannels = 2;

// Every sound packet of the file decoded into 16-bit stereo at the stream's own rate.
std::vector<int16_t> DecodeSound(const std::filesystem::path& file, uint32_t* rate) {
    // The file is opened a second time here, so reading it to the end for sound does not move the
    // picture decoder's read position. Failures during setup return an empty vector and leave
    // `rate` untouched.
    std::vector<int16_t> out;
    FormatPtr fmt = OpenFormat(file);
    if (!fmt) return out;
    const int si = ff->av_find_best_stream(fmt.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (si < 0) return out;
    CodecPtr codec = OpenCodec(fmt->streams[si]);
    if (!codec || codec->sample_rate <= 0) return out;
    // A mono track is decoded as it is and doubled afterwards, so both sides play it at full
    // level (a remix would lower it).
    const bool mono = codec->ch_layout.nb_channels == 1;
    const int outChannels = mono ? 1 : kOutChannels;
    AVChannelLayout outLayout{};
    ff->av_channel_layout_default(&outLayout, outChannels);
    SwrContext* swrRaw = nullptr;
    // Input and output rate are the same, so the converter changes only sample format and channel
    // layout, not the length of the sound.
    if (ff->swr_alloc_set_opts2(&swrRaw, &outLayout, AV_SAMPLE_FMT_S16, codec->sample_rate,
                            &codec->ch_layout, codec->sample_fmt, codec->sample_rate, 0,
                            nullptr) < 0)
        return out;
    std::unique_ptr<SwrContext, SwrCloser> swr(swrRaw);
    if (ff->swr_init(swr.get()) < 0) return out;
    PacketPtr pkt(ff->av_packet_alloc());
    FramePtr frame(ff->av_frame_alloc());
    if (!pkt || !frame) return out;
    auto drain = [&] {
        while (ff->avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            // The room is an upper bound. The buffer grows by it, then is cut to what was written:
            // with room 1056, two channels and 1024 frames converted, it grows by 2112 samples and
            // keeps 2048. A failed conversion counts as 0 and restores the old size.
            const int room = ff->swr_get_out_samples(swr.get(), frame->nb_samples);
            if (room <= 0) continue;
            const size_t at = out.size();
            out.resize(at + size_t(room) * size_t(outChannels));
            // Taken after the resize, which may have moved the buffer.
            uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + at);
            const int n = ff->swr_convert(swr.get(), &dst, room,
                                      const_cast<const uint8_t**>(frame->extended_data),
                                      frame->nb_samples);
            out.resize(at + size_t(std::max(n, 0)) * size_t(outChannels));
        }
    };
    while (ff->av_read_frame(fmt.get(), pkt.get()) >= 0) {
        // Packets of other streams, and those the decoder refuses, are skipped without ending the
        // track.
        if (pkt->stream_index == si && ff->avcodec_send_packet(codec.get(), pkt.get()) >= 0) drain();
        ff->av_packet_unref(pkt.get());
    }
    // A null packet tells the decoder that the input has ended, so the drain after it collects the
    // frames it was still holding back.
    ff->avcodec_send_packet(codec.get(), nullptr);
    drain();
    *rate = uint32_t(codec->sample_rate);
    if (mono) {
        std::vector<int16_t> stereo(out.size() * 2);
        // Samples 5, 7 become 5, 5, 7, 7.
        for (size_t i = 0; i < out.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = out[i];
        return stereo;
    }
    return out;
}

}  // namespace

// The state of the picture side. Its member initializers already call through `ff`, and members
// are destroyed in reverse order, so the codec goes before the format it was opened from.
struct MoviePlayer::Decoder {
    FormatPtr fmt;
    CodecPtr codec;
    int stream = -1;
    AVRational timeBase{1, 1000};
    PacketPtr pkt{ff->av_packet_alloc()};
    // The next picture, decoded ahead but not yet due. Its contents count only while `hasPending`
    // is set.
    FramePtr pending{ff->av_frame_alloc()};
    bool hasPending = false;
    uint32_t pendingMs = 0;
    // Set once the end-of-input packet has been sent, after which no more packets are read.
    bool flushed = false;
    std::unique_ptr<SwsContext, SwsCloser> sws;
    int swsFormat = -1;
};

MoviePlayer::MoviePlayer() : dec_(std::make_unique<Decoder>()), cursor_(std::make_shared<MovieSoundCursor>()) {}

MoviePlayer::~MoviePlayer() { Stop(); }

std::unique_ptr<MoviePlayer> MoviePlayer::Open(const std::filesystem::path& file) {
    // Without the decoders no movie opens, as with a missing file.
    if (!LoadFfmpeg()) return nullptr;
    // Like the system's movie window, the player reports nothing of its own.
    ff->av_log_set_level(AV_LOG_QUIET);
    std::unique_ptr<MoviePlayer> p(new MoviePlayer());
    Decoder& d = *p->dec_;
    if (!d.pkt || !d.pending) return nullptr;
    d.fmt = OpenFormat(file);
    if (!d.fmt) return nullptr;
    d.stream = ff->av_find_best_stream(d.fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (d.stream < 0) return nullptr;
    const AVStream* st = d.fmt->streams[d.stream];
    d.codec = OpenCodec(st);
    if (!d.codec) return nullptr;
    p->width_ = st->codecpar->width;
    p->height_ = st->codecpar->height;
    // A picture beyond any screen is a broken file, not a movie.
    if (p->width_ <= 0 || p->height_ <= 0 || p->width_ > 4096 || p->height_ > 4096) return nullptr;
    d.timeBase = st->time_base;
    // The stream's own duration comes first, in its time base: 450000 ticks of 1/90000 s give 5000
    // ms. Otherwise the container's is used, in microseconds: 5000000 / 1000 gives 5000 ms.
    int64_t length = 0;
    if (st->duration > 0 && st->time_base.den > 0)
        length = ff->av_rescale_q(st->duration, st->time_base, AVRational{1, 1000});
    else if (d.fmt->duration > 0)
        length = d.fmt->duration / (AV_TIME_BASE / 1000);
    if (length <= 0) return nullptr;
    p->lengthMs_ = uint32_t(std::min<int64_t>(length, 0x7FFFFFFF));
    p->picture_.assign(size_t(p->width_) * size_t(p->height_), 0xFF000000u);
    // No sound track, or one that cannot be decoded, leaves this empty and the movie plays silent.
    p->sound_ = DecodeSound(file, &p->soundRate_);
    if (!p->DecodeNext()) return nullptr;  // not one picture decodes
    return p;
}

// Asks the decoder for a picture first and feeds it packets only when it wants more, since one
// packet may yield no picture or several. An error other than a request for input ends the
// pictures just as the end of the file does.
bool MoviePlayer::DecodeNext() {
    Decoder& d = *dec_;
    d.hasPending = false;
    for (;;) {
        const int r = ff->avcodec_receive_frame(d.codec.get(), d.pending.get());
        if (r == 0) {
            // A picture with no usable timestamp gets time 0 and is due at once. Otherwise 3003
            // ticks of 1/90000 s become 33 ms.
            int64_t ts = d.pending->best_effort_timestamp;
            if (ts == AV_NOPTS_VALUE) ts = d.pending->pts;
            d.pendingMs = ts == AV_NOPTS_VALUE
                              ? 0
                              : uint32_t(std::clamp<int64_t>(
                                    ff->av_rescale_q(ts, d.timeBase, AVRational{1, 1000}), 0, 0x7FFFFFFF));
            d.hasPending = true;
            return true;
        }
        if (r == AVERROR_EOF) return false;
        if (r != AVERROR(EAGAIN)) return false;
        // Keeps the loop from asking again once the input is used up.
        if (d.flushed) return false;
        bool sent = false;
        // Reads on until the decoder accepts a picture packet. At the end of the file it sends the
        // null packet instead and returns to the outer loop, which picks up the pictures still
        // held back.
        while (!sent) {
            if (ff->av_read_frame(d.fmt.get(), d.pkt.get()) < 0) {
                ff->avcodec_send_packet(d.codec.get(), nullptr);
                d.flushed = true;
                break;
            }
            if (d.pkt->stream_index == d.stream) sent = ff->avcodec_send_packet(d.codec.get(), d.pkt.get()) >= 0;
            ff->av_packet_unref(d.pkt.get());
        }
    }
}

void MoviePlayer::Play() {
    // The old stream is released before the cursor is reset, because its callback advances the
    // same cursor.
    Stop();
    startMs_ = TimeGetTime();
    stoppedAt_ = 0;
    // Set before the early returns below, so the clock runs even without sound or a device.
    playing_ = true;
    cursor_->frame = 0;
    if (sound_.empty()) return;
    device_ = AcquireSoundDevice();
    if (!device_) return;
    auto cursor = cursor_;
    // The fill runs on the device's thread: it reads the finished sound and one atomic cursor.
    std::span<const int16_t> sound = sound_;
    // The callback's span only views `sound_`, so that vector must not change or go away while the
    // stream exists.
    stream_ = device_->CreateStream(soundRate_, kOutChannels, [cursor, sound](std::span<int16_t> out) {
        const size_t total = sound.size() / kOutChannels;
        size_t at = cursor->frame.load();
        const size_t want = out.size() / kOutChannels;
        // With 1000 frames in total, the cursor at 900 and 256 wanted, 100 are copied and 156
        // filled with silence. Past the end n is 0 and the cursor stays put.
        const size_t n = at < total ? std::min(want, total - at) : 0;
        std::copy_n(sound.begin() + ptrdiff_t(at * kOutChannels), n * kOutChannels, out.begin());
        std::fill(out.begin() + ptrdiff_t(n * kOutChannels), out.end(), int16_t(0));
        cursor->frame.store(at + n);
    });
}

void MoviePlayer::Stop() {
    // Must be read while `playing_` is still true, since PositionMs returns the old stop position
    // otherwise. A second Stop keeps the first one's position.
    if (playing_) stoppedAt_ = PositionMs();
    playing_ = false;
    // The stream goes before the device that created it.
    stream_.reset();
    device_.reset();
}

uint32_t MoviePlayer::PositionMs() const {
    if (!playing_) return stoppedAt_;
    // The unsigned subtraction stays right when the counter wraps: from 0xFFFFFF00 to 0x100 is 512
    // ms. Reaching the length holds the position there but does not clear `playing_`.
    return std::min(TimeGetTime() - startMs_, lengthMs_);
}

size_t MoviePlayer::SoundFramesPlayed() const { return cursor_->frame.load(); }

bool MoviePlayer::UpdatePicture() {
    Decoder& d = *dec_;
    const uint32_t now = PositionMs();
    AVFrame* show = nullptr;
    FramePtr keep(ff->av_frame_alloc());
    if (!keep) return false;
    // At position 100 with pictures at 33, 67, 100 and 133 ms, the first three are taken, only the
    // one at 100 is converted, and 133 stays pending.
    while (d.hasPending && d.pendingMs <= now) {
        // The move needs an empty target, or the buffers of the picture before would leak. It also
        // empties `pending` for DecodeNext.
        ff->av_frame_unref(keep.get());
        ff->av_frame_move_ref(keep.get(), d.pending.get());
        show = keep.get();
        ++framesShown_;
        DecodeNext();
    }
    // A picture whose size differs from the one given at opening is not drawn, as `picture_` and
    // the scaler are sized for that one.
    if (!show || show->width != width_ || show->height != height_) return false;
    if (!d.sws || d.swsFormat != show->format) {
        // Both sizes are equal, so this converts only the pixel format. BGRA bytes read as a
        // little-endian 32-bit value give 0xAARRGGBB.
        d.sws.reset(ff->sws_getContext(width_, height_, AVPixelFormat(show->format), width_, height_,
                                   AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr));
        d.swsFormat = show->format;
    }
    if (!d.sws) return false;
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(picture_.data()), nullptr, nullptr, nullptr};
    int stride[4] = {width_ * 4, 0, 0, 0};
    ff->sws_scale(d.sws.get(), show->data, show->linesize, 0, height_, dst, stride);
    // Forces every pixel opaque, whatever alpha the conversion left.
    for (uint32_t& px : picture_) px |= 0xFF000000u;
    return true;
}

}  // namespace qv::platform
