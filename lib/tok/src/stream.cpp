// File and memory streams of the token files; see stream.h for the contract.
#include "tok/stream.h"

#include "platform/fileio.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Returns null when the file cannot be opened; otherwise the stream owns the descriptor. Nothing
// is read until Get or AtEnd first needs data.
std::unique_ptr<TokStream> TokStream::OpenRead(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<TokStream> stream(new TokStream());
    stream->fd_ = fd;
    stream->path_ = path;
    stream->fromFile_ = true;
    return stream;
}

std::unique_ptr<TokStream> TokStream::FromWriteDescriptor(int fd, std::string path)
{
    std::unique_ptr<TokStream> stream(new TokStream());
    stream->fd_ = fd;
    stream->path_ = std::move(path);
    stream->fromFile_ = true;
    stream->buffer_.reserve(kBufferSize);
    return stream;
}

TokStream::TokStream(std::string_view text) : text_(text) {}

TokStream::TokStream(std::string* sink) : sink_(sink) {}

// Closing does not flush: buffered bytes that Commit has not written out are dropped.
TokStream::~TokStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TokStream::Fill()
{
    if (!fromFile_ || fd_ < 0 || readFailed_)
        return false;
    buffer_.resize(kBufferSize);
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
        if (got > 0) {
            buffer_.resize(static_cast<std::size_t>(got));
            text_ = buffer_;
            position_ = 0;
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes is the ordinary end of the file; only a negative result marks the
        // stream as failed and stops later reads.
        readFailed_ = got < 0;
        buffer_.clear();
        text_ = {};
        position_ = 0;
        return false;
    }
}

int TokStream::Get()
{
    if (pushed_ != kTokEnd) {
        const int c = pushed_;
        pushed_ = kTokEnd;
        return c;
    }
    if (position_ >= text_.size() && !Fill())
        return kTokEnd;
    // The cast makes bytes above 127 come back as 128 to 255 rather than as negative numbers.
    return static_cast<unsigned char>(text_[position_++]);
}

// There is room for one character, so a second Unget before a Get replaces the first. Giving back
// the end of input does nothing, which lets the scanner return whatever it read.
void TokStream::Unget(int c)
{
    if (c != kTokEnd)
        pushed_ = c;
}

bool TokStream::AtEnd()
{
    if (pushed_ != kTokEnd)
        return false;
    return position_ >= text_.size() && !Fill();
}

// A failure is remembered in writeFailed_ and makes all later writes fail, so a caller may check
// only the last one.
bool TokStream::Flush()
{
    if (FileIoWriteAll(fd_, buffer_.data(), buffer_.size()) != 0)
        writeFailed_ = true;
    buffer_.clear();
    return !writeFailed_;
}

bool TokStream::Write(std::string_view text)
{
    if (writeFailed_)
        return false;
    if (sink_ != nullptr) {
        sink_->append(text);
        return true;
    }
    if (fd_ < 0) {
        writeFailed_ = true;
        return false;
    }
    if (buffer_.size() + text.size() > kBufferSize && !Flush())
        return false;
    // The buffer is empty here: anything it held, added to a text this long, exceeded the limit
    // and was flushed above. The assignment therefore loses nothing.
    if (text.size() >= kBufferSize) {
        buffer_.assign(text);
        return Flush();
    }
    buffer_.append(text);
    return true;
}

bool TokStream::Commit()
{
    if (sink_ != nullptr || fd_ < 0)
        return !writeFailed_;
    bool ok = !writeFailed_ && Flush();
    // The call stands before "&& ok" so that the sync and the close run even after an earlier step
    // failed.
    ok = FileIoSync(fd_) == 0 && ok;
    ok = FileIoClose(fd_) == 0 && ok;
    // Clearing the descriptor keeps the destructor from closing it again, and a repeated Commit
    // just returns the first outcome.
    fd_ = -1;
    if (!ok)
        writeFailed_ = true;
    return ok;
}
