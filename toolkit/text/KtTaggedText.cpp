#include "toolkit/text/KtTaggedText.h"

#include <cstdio>
#include <new>

#include "toolkit/core/KtChunkBuffer.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtValueParse.h"

namespace {

const char kTrailingBraceFormat[] = "Invalid characters trailing '{' for '%s'.";
const char kTrailingCharFormat[] = "Invalid character ('%c') trailing '%c' for '%s'.";
const char kEndOfFilePrefix[] = "Hit end of file without reading '}' for tag ";
const char kNoSeparatorPrefix[] = "No ':' or '{' following tag '";
const char kNoSeparatorSuffix[] = "'.";
const char kNoMemory[] = "Insufficient memory.";

}  // namespace

// ------------------------------------------------------- KtTaggedLineReader

KtTaggedLineReader::KtTaggedLineReader(std::istream& in)
    : stream(in), line(), length(0), pos(0), atEnd(false) {}

bool KtTaggedLineReader::fill() {
    length = pos = 0;
    if (atEnd) return false;
    stream.getline(line, kLineBufferSize);
    const int read = static_cast<int>(stream.gcount());
    if (stream.eof()) {
        // The last line of a file without a line feed comes as read.
        atEnd = true;
        length = read;
        return length > 0;
    }
    if (stream.fail()) {
        // An overlong line: this piece, then the rest of the line.
        stream.clear(stream.rdstate() & ~std::ios::failbit);
        length = read;
        return length > 0;
    }
    // A complete line: gcount counted the line feed, which was not stored.
    length = read - 1;
    line[length++] = '\n';
    return true;
}

int KtTaggedLineReader::get() {
    while (pos >= length) {
        if (!fill()) return EOF;
    }
    return static_cast<unsigned char>(line[pos++]);
}

// --------------------------------------------------------------- the reader

namespace {

bool isBlank(int c) { return c == ' ' || c == '\t'; }

bool isLineEnd(int c) { return c == '\n' || c == '\r' || c == EOF; }

KtStr trimmed(KtStr text) {
    text.trimLeft();
    text.trimRight();
    return text;
}

class BlockBodyReader {
public:
    BlockBodyReader(std::istream& in, const KtStr& tag) : reader(in), tag(tag), outOfMemory(false) {}

    int read(KtStr& value);

private:
    void collect(char c) {
        if (!outOfMemory && !body.put(c)) outOfMemory = true;
    }

    // Collects up to a carriage return, line feed or end of input, which is
    // returned. A '\' before a line break carries on into the next line.
    int collectRestOfLine(int c);
    // After a collected '\': collects what it escapes and returns the next
    // character to look at.
    int collectEscape();
    int fail(const KtStr& message);

    KtTaggedLineReader reader;
    const KtStr& tag;
    KtChunkBuffer body;
    bool outOfMemory;
};

int BlockBodyReader::collectRestOfLine(int c) {
    while (c != '\n' && c != '\r' && c != EOF) {
        collect(static_cast<char>(c));
        if (c == '\\') {
            c = reader.get();
            if (c == '\n') {
                collect('\n');
                c = reader.get();
            } else if (c == '\r') {
                collect('\r');
                c = reader.get();
                if (c != '\n') continue;
                return c;
            }
            continue;
        }
        c = reader.get();
    }
    return c;
}

int BlockBodyReader::collectEscape() {
    int c = reader.get();
    if (c == '\n') {
        // A continued line: the next one is taken whole, as it stands.
        collect('\n');
        return collectRestOfLine(reader.get());
    }
    if (c == '\r') {
        collect('\r');
        c = reader.get();
        // Before a line feed the carriage return ends the escape and the
        // line feed ends the line as usual; a lone one continues the line.
        if (c == '\n') return c;
        return collectRestOfLine(c);
    }
    return c;
}

int BlockBodyReader::fail(const KtStr& message) {
    KtAddError(message);
    return 0;
}

int BlockBodyReader::read(KtStr& value) {
    int depth = 1;
    int c = reader.get();
    for (;;) {
        while (isBlank(c)) c = reader.get();
        if (c == EOF) return fail(KtStr(kEndOfFilePrefix) + tag);

        if (c == '#') {
            // A comment line leaves only its line end.
            while (c != '\n' && c != EOF) c = reader.get();
        } else if (c == '}') {
            --depth;
            c = reader.get();
            while (isBlank(c)) c = reader.get();
            if (c == '#') {
                while (c != '\n' && c != EOF) c = reader.get();
            }
            while (c == '\r') c = reader.get();
            if (c != '\n' && c != EOF) {
                KtStr message;
                message.sprintf(kTrailingCharFormat, static_cast<char>(c), '}', tag.c_str());
                // The next read starts after this line, however long it is.
                while (c != '\n' && c != EOF) c = reader.get();
                return fail(message);
            }
            if (depth == 0) {
                if (outOfMemory) return fail(KtStr(kNoMemory));
                const std::size_t n = body.length();
                char* text = new (std::nothrow) char[n + 1];
                if (!text) return fail(KtStr(kNoMemory));
                body.copyTo(text);
                text[n] = '\0';
                value.assign(text, static_cast<int>(n));
                delete[] text;
                return 1;
            }
            collect('}');
        } else {
            while (c != '\n' && c != EOF) {
                if (c == '\r') {
                    c = reader.get();
                } else if (c == '{') {
                    collect('{');
                    c = reader.get();
                    while (isBlank(c)) {
                        collect(static_cast<char>(c));
                        c = reader.get();
                    }
                    if (c == '#') c = collectRestOfLine(c);
                    if (isLineEnd(c)) ++depth;
                } else if (c == '\\') {
                    collect('\\');
                    c = collectEscape();
                } else {
                    collect(static_cast<char>(c));
                    c = reader.get();
                }
            }
        }
        if (c == EOF) return fail(KtStr(kEndOfFilePrefix) + tag);
        if (outOfMemory) return fail(KtStr(kNoMemory));
        collect('\n');
        c = reader.get();
    }
}

}  // namespace

int KtReadTaggedEntry(std::istream& in, KtStr& tag, KtStr& value, bool* isSimple) {
    for (;;) {
        KtStr line;
        line.readLine(in);
        if (line.isNull()) return 1;
        line.trimLeft();
        if (isSimple) *isSimple = false;
        if (line.length() == 0 || line[0] == '#') continue;

        int p = 0;
        if (line.find(':', &p)) {
            tag = trimmed(line.left(p));
            KtStr text = line.fromIndex(p + 1);
            while (text.length() > 0 && text.lastChar() == '\\') {
                text.setChar(text.length() - 1, '\n');
                KtStr next;
                next.readLine(in);
                if (next.isNull()) break;
                text += next;
            }
            if (isSimple) *isSimple = true;
            value = trimmed(text);
            return 1;
        }

        if (line.find('{', &p)) {
            KtStr blockTag = trimmed(line.left(p));
            KtStr rest = trimmed(line.fromIndex(p + 1));
            KtSkipBlanksAndComments(rest, true, true);
            if (rest.length() > 0) {
                KtAddError(kTrailingBraceFormat, blockTag.c_str());
                return 0;
            }
            KtStr body;
            BlockBodyReader reader(in, blockTag);
            if (!reader.read(body)) return 0;
            tag = blockTag;
            value = body;
            return 1;
        }

        line.trimRight();
        KtAddError(KtStr(kNoSeparatorPrefix) + line + kNoSeparatorSuffix);
        return 0;
    }
}
