/*
 * Gathers errors and warnings as a chain of KtMessage objects, newest first, and prints the chain
 * as one report. Each KtStatus owns its chain; the free functions add to the status given or, for
 * a null one, to KtGlobalStatus. The printf-style functions finish their text first and pass it on
 * as a KtStr, so it is not read as a format again. Sequence numbers come from one atomic counter,
 * but the chains have no lock of their own, so threads sharing a status must take turns.
 */
#include "toolkit/core/KtStatus.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

KtStatus KtGlobalStatus;
// When set, push aborts on an error as soon as it is in the chain; nothing is printed first.
bool KtAbortOnError = false;
KtCancelHookFn KtCancelHook = nullptr;
void* KtCancelContext = nullptr;

namespace {

// strerror_r comes in two flavours: the GNU one returns the text (which may
// not be the buffer), the XSI one fills the buffer and returns a status.
[[maybe_unused]] const char* ErrorTextFrom(char* result, const char*) { return result; }
// Overloading on the result type of strerror_r picks the matching version at compile time, without
// a platform test.
[[maybe_unused]] const char* ErrorTextFrom(int result, const char* buffer) {
    return result == 0 ? buffer : "Unknown error";
}

// Every formatted message goes through one buffer of this size, so a text
// holds at most 1023 characters.
const int kMessageBufferSize = 1024;

KtStr formatMessage(const char* format, va_list args) {
    char buffer[kMessageBufferSize];
    int n = vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    // A negative result is an encoding error, after which the buffer's contents cannot be relied
    // on.
    if (n < 0) buffer[0] = '\0';
    return KtStr(buffer);
}

// Statuses may live on several threads; the numbering is shared by all.
std::atomic<std::uint64_t> g_lastSequence{0};

KtStatus* orGlobal(KtStatus* status) { return status ? status : &KtGlobalStatus; }

const char* textOf(const KtStr& s) { return s.isNull() ? "" : s.c_str(); }

}  // namespace

// ---------------------------------------------------------------- KtMessage

// Copies iteratively so that long chains cannot exhaust the stack.
KtMessage* KtMessage::copyChain(const KtMessage* from) {
    KtMessage* head = nullptr;
    // link is the slot for the next copy: head at first, then m_next of the last copy. The order
    // is kept and the chain is properly ended at every step, which lets the handler free a partial
    // copy through head.
    KtMessage** link = &head;
    try {
        for (; from; from = from->m_next) {
            *link = new KtMessage(from->isWarning(), from->m_text, nullptr);
            (*link)->m_sequence = from->m_sequence;
            link = &(*link)->m_next;
        }
    } catch (...) {
        delete head;
        throw;
    }
    return head;
}

// fetch_add returns the value before the addition, so the first message gets 1 and LastSequence
// gives 0 until then. Relaxed order is enough, because no other data is published through the
// counter.
std::uint64_t KtMessage::NextSequence() { return g_lastSequence.fetch_add(1, std::memory_order_relaxed) + 1; }

std::uint64_t KtMessage::LastSequence() { return g_lastSequence.load(std::memory_order_relaxed); }

KtMessage::KtMessage() : m_isWarning(0), m_text(), m_next(nullptr), m_sequence(NextSequence()) {}

KtMessage::KtMessage(bool isWarning, const KtStr& text, KtMessage* older)
    : m_isWarning(isWarning ? 1 : 0), m_text(text), m_next(older), m_sequence(NextSequence()) {}

// A copy keeps the sequence number of its source and does not draw a new one.
KtMessage::KtMessage(const KtMessage& other)
    : m_isWarning(other.m_isWarning), m_text(other.m_text), m_next(copyChain(other.m_next)),
      m_sequence(other.m_sequence) {}

KtMessage& KtMessage::operator=(const KtMessage& other) {
    if (this == &other) return *this;
    // Copy before destroying: `other` may sit in this message's own chain.
    KtMessage* chain = copyChain(other.m_next);
    std::uint8_t warning = other.m_isWarning;
    KtStr text = other.m_text;
    std::uint64_t sequence = other.m_sequence;
    deleteOlder();
    m_isWarning = warning;
    m_text = text;
    m_next = chain;
    m_sequence = sequence;
    return *this;
}

KtMessage::~KtMessage() { deleteOlder(); }

KtMessage* KtMessage::releaseOlder() {
    KtMessage* older = m_next;
    m_next = nullptr;
    return older;
}

void KtMessage::deleteOlder() {
    // Unlink each message before deleting it so destruction stays iterative.
    KtMessage* m = releaseOlder();
    while (m) {
        // Once detached, m has no older messages, so its destructor finds nothing to delete and
        // does not recurse.
        KtMessage* next = m->releaseOlder();
        delete m;
        m = next;
    }
}

void KtMessage::appendText(const KtStr& more) {
    // Text "a" with more "b" becomes "a\nb"; a null text counts as empty and still gets the line
    // break.
    KtStr joined(textOf(m_text));
    joined += "\n";
    joined += textOf(more);
    m_text = joined;
}

void KtMessage::prependText(const KtStr& more) {
    KtStr joined(textOf(more));
    joined += "\n";
    joined += textOf(m_text);
    m_text = joined;
}

// ----------------------------------------------------------------- KtStatus

KtStatus::KtStatus(const KtStatus& other) : m_newest(KtMessage::copyChain(other.m_newest)) {}

KtStatus& KtStatus::operator=(const KtStatus& other) {
    if (this == &other) return *this;
    // Copied before clear, so a failed allocation leaves this status as it was.
    KtMessage* chain = KtMessage::copyChain(other.m_newest);
    clear();
    m_newest = chain;
    return *this;
}

KtStatus::~KtStatus() { clear(); }

void KtStatus::clear() {
    // The destructor of the newest message deletes the older ones too.
    delete m_newest;
    m_newest = nullptr;
}

void KtStatus::push(bool isWarning, const KtStr& text) {
    m_newest = new KtMessage(isWarning, text, m_newest);
    if (!isWarning && KtAbortOnError) abort();
}

void KtStatus::addError(const KtStr& text) { push(false, text); }

void KtStatus::addError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    KtStr text = formatMessage(format, args);
    va_end(args);
    push(false, text);
}

void KtStatus::addWarning(const KtStr& text) { push(true, text); }

void KtStatus::addWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    KtStr text = formatMessage(format, args);
    va_end(args);
    push(true, text);
}

void KtStatus::appendToNewest(const char* format, ...) {
    va_list args;
    va_start(args, format);
    KtStr text = formatMessage(format, args);
    va_end(args);
    // With no message to add to, the text is dropped.
    if (m_newest) m_newest->appendText(text);
}

void KtStatus::prependToNewest(const char* format, ...) {
    va_list args;
    va_start(args, format);
    KtStr text = formatMessage(format, args);
    va_end(args);
    if (m_newest) m_newest->prependText(text);
}

// ----------------------------------------------------------- free functions

void KtAddError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    KtStr text = formatMessage(format, args);
    va_end(args);
    KtGlobalStatus.addError(text);
}

void KtAddError(KtStatus* status, const char* format, ...) {
    va_list args;
    va_start(args, format);
    KtStr text = formatMessage(format, args);
    va_end(args);
    orGlobal(status)->addError(text);
}

void KtAddError(const KtStr& text) { KtGlobalStatus.addError(text); }

void KtAddError(KtStatus* status, const KtStr& text) { orGlobal(status)->addError(text); }

void KtAddWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    KtStr text = formatMessage(format, args);
    va_end(args);
    KtGlobalStatus.addWarning(text);
}

void KtAddWarning(KtStatus* status, const char* format, ...) {
    va_list args;
    va_start(args, format);
    KtStr text = formatMessage(format, args);
    va_end(args);
    orGlobal(status)->addWarning(text);
}

void KtAddWarning(const KtStr& text) { KtGlobalStatus.addWarning(text); }

void KtAddWarning(KtStatus* status, const KtStr& text) { orGlobal(status)->addWarning(text); }

bool KtIsError() { return KtGlobalStatus.isError(); }

namespace {

const char kErrorPrefix[] = "ERROR: ";
const char kWarningPrefix[] = "WARNING: ";
const int kWrapWidth = 70;
const int kWrapTabSize = 8;

// Wraps (unless asked not to) and indents the continuation lines.
KtStr layoutText(const KtStr& text, int wrapMode, const KtStr& indent) {
    KtStr laid = wrapMode == 1 ? KtStr(textOf(text)) : KtWordWrap(text, kWrapWidth, kWrapTabSize);
    KtStr withIndent("\n");
    withIndent += indent;
    laid.replaceAll("\n", withIndent.c_str());
    return laid;
}

void endLine(std::ostream& out) {
    out << '\n';
    out.flush();
}

}  // namespace

void KtPrintStatus(std::ostream& out, const KtMessage* newest, int wrapMode) {
    if (!newest) return;
    const char* prefix = newest->isWarning() ? kWarningPrefix : kErrorPrefix;
    // The indent is as wide as the prefix, 7 for "ERROR: " and 9 for "WARNING: ", so further lines
    // align with the text. Older messages get this indent and no prefix, even when their kind
    // differs from the newest one's.
    const std::string spaces(strlen(prefix), ' ');
    const KtStr indent(spaces.c_str());

    endLine(out);
    endLine(out);
    out << prefix << layoutText(newest->text(), wrapMode, indent);
    endLine(out);
    for (const KtMessage* m = newest->older(); m; m = m->older()) {
        out << indent << layoutText(m->text(), wrapMode, indent);
        endLine(out);
    }
    endLine(out);
}

KtStr KtFormatStatus(const KtMessage* newest) {
    std::ostringstream out;
    KtPrintStatus(out, newest, 0);
    return KtStr(out.str().c_str());
}

int KtReportStatus(KtStatus* status, std::ostream& out) {
    status = orGlobal(status);
    if (!status->isSet()) return 0;
    // Taken before clear, which removes the messages it is judged by.
    int result = status->isError() ? 1 : 0;
    KtPrintStatus(out, status->newest(), 0);
    status->clear();
    return result;
}

int KtReportStatus(KtStatus* status) { return KtReportStatus(status, std::cerr); }

int KtReportStatus() { return KtReportStatus(&KtGlobalStatus, std::cerr); }

// Adds the text as context only when the global status already has an error, and reports that
// status in either case. The result is that of the report, not of this test.
int KtReportIfError(const char* format, ...) {
    if (KtGlobalStatus.isError()) {
        va_list args;
        va_start(args, format);
        KtStr text = formatMessage(format, args);
        va_end(args);
        KtGlobalStatus.addError(text);
    }
    return KtReportStatus();
}

// Cuts a line at the last blank seen, not where the width is passed. With width 5, "aaa bbb"
// passes it at the second b, is cut at the space and gives "aaa\nbbb". A word wider than the limit
// stays whole: "abcdefgh ij" gives "abcdefgh\nij".
KtStr KtWordWrap(const KtStr& text, int width, int tabSize) {
    const char* s = textOf(text);
    const int n = text.isNull() ? 0 : text.length();
    if (tabSize < 1) tabSize = 1;
    KtStr result("");
    int lineStart = 0;
    int lastBreak = 0;
    int i = 0;
    while (i < n) {
        int column = 0;
        bool lineEnded = false;
        for (; i < n; ++i) {
            const char c = s[i];
            if (c == ' ' || c == '\t' || c == '\n') lastBreak = i;
            // A tab goes to the next multiple of tabSize: with 8, column 3 moves to 8 and column 8
            // to 16.
            column = c == '\t' ? (column / tabSize + 1) * tabSize : column + 1;
            // lastBreak equals lineStart while the line has no usable break; cutting there would
            // make no progress on a long word and loop forever.
            if ((c == '\n' || column > width) && lastBreak != lineStart) {
                lineEnded = true;
                break;
            }
        }
        if (!lineEnded) break;
        result.insert(result.length(), s + lineStart, lastBreak - lineStart);
        result += "\n";
        int next = lastBreak;
        while (next < n && (s[next] == ' ' || s[next] == '\t')) ++next;
        lineStart = next;
        // The line break for this cut is already written, so a newline met here is skipped: "aaaaa
        // \nb" at width 5 gives one break, not two.
        if (next < n && s[next] == '\n') {
            ++next;
            lineStart = lastBreak = i = next;
        } else {
            // Scanning goes back to the new line's start, because characters read past the cut
            // belong to that line and count towards its columns.
            lastBreak = i = lineStart;
        }
    }
    if (lineStart < n) result += s + lineStart;
    return result;
}

bool KtCheckCanceled() {
    // Without a hook nothing counts as canceled. Each call that finds the hook true adds another
    // error to the global status.
    if (KtCancelHook && KtCancelHook(KtCancelContext)) {
        KtAddError("Canceled.");
        return true;
    }
    return false;
}

KtStr KtErrorNumberText(int errorNumber) {
    char buffer[1024];
    // Cleared first, because the GNU strerror_r may return a text of its own and leave the buffer
    // untouched.
    buffer[0] = '\0';
    const char* text = ErrorTextFrom(strerror_r(errorNumber, buffer, sizeof buffer), buffer);
    return KtStr(text ? text : "");
}

void KtAddSystemError(KtStatus* status, int error) { KtAddError(status, KtErrorNumberText(error)); }
