// A token stream: the character source or sink of one token-file operation, with the reader and
// writer state that belongs to it.
//
// A stream reads from a file or from a text in memory, or writes to a file or to a text in
// memory. Every operation on a token file owns its streams, so operations nest freely: a block
// reader may read a companion file while its own file stays open. Invariants: Get gives a byte
// (0-255) or kTokEnd and never fails loudly; a read error of the file reads as the end and is
// remembered (ReadFailed); a write error is remembered (WriteFailed) and every later write fails
// too, so one check at the end covers the whole output.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

/// What Get gives at the end of the input.
inline constexpr int kTokEnd = -1;

class TokStream
{
public:
    /// Opens a file for reading; null when it cannot be opened (errno tells why).
    static std::unique_ptr<TokStream> OpenRead(const std::string& path);
    /// Takes over a file descriptor open for writing; the stream closes it.
    static std::unique_ptr<TokStream> FromWriteDescriptor(int fd, std::string path);

    /// Reads the text; the text must outlive the stream.
    explicit TokStream(std::string_view text);
    /// Appends everything written to the text, which must outlive the stream.
    explicit TokStream(std::string* sink);
    ~TokStream();
    TokStream(const TokStream&) = delete;
    TokStream& operator=(const TokStream&) = delete;

    /// The path of the file, empty for a text in memory. Block handlers resolve paths stored
    /// relative to the file against it.
    const std::string& Path() const { return path_; }

    /// The next byte, or kTokEnd.
    int Get();
    /// Steps back over the byte last read (one byte of push-back; kTokEnd is not pushed).
    void Unget(int c);
    /// True when the next Get gives kTokEnd.
    bool AtEnd();
    bool ReadFailed() const { return readFailed_; }

    /// Writes the text; false when this or an earlier write failed.
    bool Write(std::string_view text);
    bool WriteFailed() const { return writeFailed_; }
    /// Writes buffered output to the file, syncs it to disk and closes it; false when any write,
    /// the sync or the close failed. A text sink has nothing to do.
    bool Commit();

    /// Set when the last token read began with a double quote or held an escape: such a token
    /// is text, never a brace.
    bool lastQuoted = false;
    /// The raw text of the last token read by the copying reader, as it stood in the input.
    std::string rawText;
    /// The output column that value lists use to wrap their lines.
    int wrapColumn = 0;

private:
    TokStream() = default;
    bool Fill();
    bool Flush();

    static constexpr std::size_t kBufferSize = 16384;

    int fd_ = -1;
    std::string path_;
    std::string buffer_;       // input bytes of a file, or pending output
    std::string_view text_;    // the input: a view of buffer_ or of the caller's text
    std::size_t position_ = 0; // next byte of text_
    int pushed_ = kTokEnd;     // a byte stepped back over, read again first
    std::string* sink_ = nullptr;
    bool fromFile_ = false;
    bool readFailed_ = false;
    bool writeFailed_ = false;
};
