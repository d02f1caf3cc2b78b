// toolkit/text/KtNumberWriter.h
//
// Writes the numbers and separators of a text file form's bulk (the
// vertices of the model records) as the stream's own "<<" writes them,
// without a stream insertion per number: the text is formatted into a
// buffer of the writer and handed to the stream in one piece at each flush.
// A double is formatted with the stream's notation and precision at the
// time it is written (fixed or the default notation; a value that is not
// finite, a field width or any other number flag goes through "<<"
// itself), an int in decimal, so the bytes are the ones "<<" would give.
//
// Failure: a stream that is not good when the buffer is flushed gets its
// failbit and takes nothing, a short write sets its badbit, as for "<<".
// Callers flush where they check the stream; the destructor flushes what is
// left. Nothing here adds messages.
#pragma once

#include <ostream>

// Hands `count` characters to `out`'s buffer as an insertion's sentry
// would: a stream that is not good takes nothing and gets its failbit, a
// tied stream is flushed first, a short write sets badbit and a unitbuf
// stream is flushed after. Answers whether the stream is still good for
// more.
bool KtPutToStream(std::ostream& out, const char* text, std::streamsize count);

class KtNumberWriter {
public:
    explicit KtNumberWriter(std::ostream& out);
    ~KtNumberWriter();
    KtNumberWriter(const KtNumberWriter&) = delete;
    KtNumberWriter& operator=(const KtNumberWriter&) = delete;

    KtNumberWriter& operator<<(double value);
    KtNumberWriter& operator<<(float value) { return *this << static_cast<double>(value); }
    KtNumberWriter& operator<<(int value);
    KtNumberWriter& operator<<(const char* text);
    KtNumberWriter& operator<<(char c);

    // Hands the buffered text to the stream; true when the stream has not
    // failed.
    bool flush();
    bool fail() { return !flush(); }
    std::ostream& stream() { return m_out; }

private:
    // Makes room for n more characters, flushing when needed.
    char* room(int n);

    std::ostream& m_out;
    bool m_plainLocale;
    int m_used;
    char m_buffer[4096];
};
