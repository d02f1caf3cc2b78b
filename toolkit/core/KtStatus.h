// toolkit/core/KtStatus.h
//
// The message status that carries every error and warning of the system. A
// failing function adds one message and returns a failure flag; callers may
// add their own context message on top, so a chain reads from the outermost
// context inwards, newest first. One process-wide status, KtGlobalStatus,
// serves most code; a few functions take an explicit KtStatus*. Only the
// driver prints a status (KtReportStatus), which also empties it.
//
// The status reports nothing about itself: allocation failures propagate as
// the language's allocation failure, and a formatted message is cut to 1023
// characters. The cancel hook lets long loops stop on request: a true answer
// from KtCheckCanceled leaves "Canceled." on the global status.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "toolkit/core/KtStr.h"

#if defined(__GNUC__)
#define KT_PRINTF_LIKE(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define KT_PRINTF_LIKE(fmtIndex, firstArg)
#endif

// One message of a chain. A message owns every older message behind it.
class KtMessage {
public:
    // An error with a null text and no older message.
    KtMessage();
    // Takes ownership of `older`.
    KtMessage(bool isWarning, const KtStr& text, KtMessage* older);
    // Copies the whole chain behind `other`; the texts share their storage.
    KtMessage(const KtMessage& other);
    // Replaces this message and its older chain by a copy of `other`'s chain.
    // Safe when `other` is this message or lies in its older chain.
    KtMessage& operator=(const KtMessage& other);
    ~KtMessage();

    void deleteOlder();
    bool hasOlder() const { return m_next != nullptr; }
    KtMessage* older() { return m_next; }
    const KtMessage* older() const { return m_next; }

    void setWarning() { m_isWarning = 1; }
    void setError() { m_isWarning = 0; }
    bool isWarning() const { return m_isWarning != 0; }
    bool isError() const { return m_isWarning == 0; }

    KtStr text() const { return m_text; }
    // text becomes text + "\n" + more.
    void appendText(const KtStr& more);
    // text becomes more + "\n" + text.
    void prependText(const KtStr& more);

private:
    friend class KtStatus;
    friend class KtStatusMark;
    // Detaches and returns the older chain without destroying it.
    KtMessage* releaseOlder();
    // A new copy of the chain that starts at `from` (null for null).
    static KtMessage* copyChain(const KtMessage* from);

    // A number above every one given before.
    static std::uint64_t NextSequence();
    // The highest number given so far (0 before the first).
    static std::uint64_t LastSequence();

    std::uint8_t m_isWarning;
    KtStr m_text;
    KtMessage* m_next;
    // Messages are numbered process-wide in the order they are made; a copy
    // keeps its original's number, so a chain's numbers fall from newest to
    // oldest and a mark can tell what came after it whatever was cleared.
    std::uint64_t m_sequence;
};

// A chain of messages, newest first. It is an error status when its newest
// message is an error, whatever the older ones are.
class KtStatus {
public:
    // Constant-initialised, so KtGlobalStatus is usable from any static
    // initialiser whatever the link order.
    constexpr KtStatus() : m_newest(nullptr) {}
    KtStatus(const KtStatus& other);
    // Safe on self-assignment: the chain is kept.
    KtStatus& operator=(const KtStatus& other);
    ~KtStatus();

    void clear();
    void reset() { clear(); }

    bool isSet() const { return m_newest != nullptr; }
    bool isError() const { return m_newest != nullptr && m_newest->isError(); }
    bool isWarning() const { return m_newest != nullptr && m_newest->isWarning(); }
    KtMessage* newest() { return m_newest; }
    const KtMessage* newest() const { return m_newest; }

    // Adding an error aborts the process when KtAbortOnError is set.
    void addError(const KtStr& text);
    void addError(const char* format, ...) KT_PRINTF_LIKE(2, 3);
    void addWarning(const KtStr& text);
    void addWarning(const char* format, ...) KT_PRINTF_LIKE(2, 3);

    // Append or prepend a formatted line to the newest message; the status
    // must not be empty.
    void appendToNewest(const char* format, ...) KT_PRINTF_LIKE(2, 3);
    void prependToNewest(const char* format, ...) KT_PRINTF_LIKE(2, 3);

private:
    void push(bool isWarning, const KtStr& text);

    KtMessage* m_newest;
};

// Process-wide state. Nothing in this system changes the last three.
extern KtStatus KtGlobalStatus;
extern bool KtAbortOnError;
typedef bool (*KtCancelHookFn)(void* context);
extern KtCancelHookFn KtCancelHook;
extern void* KtCancelContext;

// Formatted or plain messages, pushed onto KtGlobalStatus or onto the given
// status (a null status pointer stands for KtGlobalStatus).
void KtAddError(const char* format, ...) KT_PRINTF_LIKE(1, 2);
void KtAddError(KtStatus* status, const char* format, ...) KT_PRINTF_LIKE(2, 3);
void KtAddError(const KtStr& text);
void KtAddError(KtStatus* status, const KtStr& text);
void KtAddWarning(const char* format, ...) KT_PRINTF_LIKE(1, 2);
void KtAddWarning(KtStatus* status, const char* format, ...) KT_PRINTF_LIKE(2, 3);
void KtAddWarning(const KtStr& text);
void KtAddWarning(KtStatus* status, const KtStr& text);

// Whether the newest message of KtGlobalStatus is an error.
bool KtIsError();

// Prints the status (two empty lines, "ERROR: " or "WARNING: " before the
// newest text, older texts indented to match, a closing empty line), clears
// it, and returns 1 when the newest message was an error, else 0. An empty
// status prints nothing. Without a stream the output goes to standard error;
// without a status KtGlobalStatus is reported.
int KtReportStatus(KtStatus* status, std::ostream& out);
int KtReportStatus(KtStatus* status);
int KtReportStatus();

// When KtGlobalStatus holds an error, pushes one more formatted error; then
// KtReportStatus() and its result.
int KtReportIfError(const char* format, ...) KT_PRINTF_LIKE(1, 2);

// Prints the chain from `newest` as KtReportStatus does, without clearing.
// wrapMode 0 wraps every text at 70 columns, 1 prints the texts unwrapped.
void KtPrintStatus(std::ostream& out, const KtMessage* newest, int wrapMode);

// The text KtPrintStatus would print with wrapping.
KtStr KtFormatStatus(const KtMessage* newest);

// Breaks a text at blanks into lines of at most `width` columns (tabs advance
// to the next multiple of `tabSize`); a word longer than the width stays whole.
KtStr KtWordWrap(const KtStr& text, int width, int tabSize);

// The system's message for error number `errorNumber` ("No space left on
// device"); "Unknown error" when the system has none.
KtStr KtErrorNumberText(int errorNumber);

// Adds the system's text for error number `error` to the status (null: the
// global status) as an error.
void KtAddSystemError(KtStatus* status, int error);

// Polls KtCancelHook. A true answer adds the error "Canceled." to
// KtGlobalStatus and returns true; otherwise returns false and adds nothing.
bool KtCheckCanceled();
