// FFmpeg's muxer opens its own files by name through the context's io_open,
// FFmpeg's own unless the code sets one: a format with AVFMT_NOFILE (image2,
// segment, hls) writes nothing through the context's AVIOContext and opens
// its files by the name the context was made with, and others open a second
// file so. The format is chosen at run time (by the name, often), so where a
// muxer starts (avformat_write_header, avformat_init_output) is named unless
// the unit sets io_open of that context to a function of its own, which is
// judged where it stands (marks as in qt.cpp).
// clang-format off: the layout is part of the cases.
extern "C" {
#include <libavformat/avformat.h>
}

#include <cerrno>

// image2 has AVFMT_NOFILE: a numbered picture per frame, each opened by name.
void byName(const char *name)
{
    AVFormatContext *context = nullptr;
    if (avformat_alloc_output_context2(&context, nullptr, "image2", name) < 0)
        return;
    avformat_write_header(context, nullptr); // expect: avformat_write_header in byName
    av_write_trailer(context);
    avformat_free_context(context);
}

// An AVIOContext of its own, but FFmpeg's io_open: a format that writes
// through none opens its files by name all the same.
void ownBufferOnly(AVIOContext *io, const char *name)
{
    AVFormatContext *context = nullptr;
    avformat_alloc_output_context2(&context, nullptr, nullptr, name);
    context->pb = io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    avformat_init_output(context, nullptr); // expect: avformat_init_output
    avformat_write_header(context, nullptr); // expect: avformat_write_header
}

static int refuse(AVFormatContext *, AVIOContext **, const char *url, int, AVDictionary **)
{
    (void)url;
    return AVERROR(EPERM);
}

// Its own AVIOContext, and every file asked for by name refused.
void throughOwnIo(AVIOContext *io, const char *name)
{
    AVFormatContext *context = nullptr;
    avformat_alloc_output_context2(&context, nullptr, nullptr, name);
    context->pb = io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->io_open = &refuse; // own: refuse
    avformat_write_header(context, nullptr);
}

// io_open set back to nothing of the code's own.
void openerTakenAway(const char *name)
{
    AVFormatContext *context = nullptr;
    avformat_alloc_output_context2(&context, nullptr, nullptr, name);
    context->io_open = nullptr;
    avformat_write_header(context, nullptr); // expect: avformat_write_header
}

// A recorder keeps its context in a member and sets io_open in a function
// of its own, after the one that starts it in the file; a second context
// without one is named.
class Recorder
{
public:
    bool start(const char *name);
    void attach(AVIOContext *io);

private:
    AVFormatContext *context = nullptr;
    AVFormatContext *preview = nullptr;
};

bool Recorder::start(const char *name)
{
    avformat_alloc_output_context2(&context, nullptr, nullptr, name);
    avformat_alloc_output_context2(&preview, nullptr, "image2", name);
    avformat_write_header(preview, nullptr); // expect: avformat_write_header in Recorder::start
    return avformat_write_header(context, nullptr) >= 0;
}

void Recorder::attach(AVIOContext *io)
{
    context->pb = io;
    context->io_open = refuse; // own: refuse
}

// Named, not called.
int (*const Starter)(AVFormatContext *, AVDictionary **) = &avformat_write_header; // expect: avformat_write_header in Starter
