// skeleton/KaASFFields.h
//
// The small parsers that the sections of ASF text (and the AMC header)
// share: unit clauses with their scale factors and the 2.x :units section,
// the :documentation block, the :version section, axis orders, numbers,
// limit values and boolean words. They read through a KaASFTokenizer and
// report through the global message status (unless a status is passed):
// each adds its message, with the "Line %d:  " prefix where the form calls
// for it, and the caller judges by whether an error was added during the
// call (an error already in the status does not count).
#pragma once

#include <cstdint>

#include "skeleton/KaASFTokenizer.h"
#include "skeleton/KaASFUnit.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

class KtStatus;

// One clause: a unit name, optionally followed by '*' or '/' and a factor
// greater than 0 ("mm*25.4", "mm * 25.4", "mm/25.4"). `kind` names the
// quantity in messages.
void KaParseUnitScale(KaASFTokenizer& tok, const KtStr& kind, KtStr& unitName, uint8_t* multiply,
                      float* factor);
// The body of a 2.x :units section: mass, length and angle clauses, each at
// most once. A record not given keeps what the caller preset.
void KaParseUnitsSection(KaASFTokenizer& tok, KaASFUnit& mass, KaASFUnit& length, KaASFUnit& angle);
// One length clause (the "units" of a skin entry); the record is left as it
// was on failure.
void KaParseLengthUnit(KaASFTokenizer& tok, KaASFUnit& unit);
// The lines of a documentation block up to the next keyword, with their
// common indentation removed. In 2.1 and later a non-empty line must start
// with white space; `text` is only set on success.
void KaReadDocumentation(KaASFTokenizer& tok, KtStr& text);
// The :version section: the keyword, a number and the end of the section.
// The version is stored in `*version` (when given) and in the tokenizer.
bool KaReadVersionSection(KaASFTokenizer& tok, float* version);
// Three axis letters (any case, each once) as codes 1 = x, 2 = y, 3 = z;
// empty on error. `keyName` names the value in messages; the callers add
// the line number.
KtArray<int> KaParseAxisOrder(const char* value, const char* keyName);
// The same into three codes, which are left alone on error; false then.
[[nodiscard]] bool KaParseAxisOrder(const char* value, const char* keyName, int codes[3]);
// Whether the values of `sub` appear in `order`'s three entries in the same
// relative order.
bool KaIsOrderedSubset(const KtArray<int>& sub, const KtArray<int>& order);
// The number at the start of the text (what follows it is ignored);
// "Invalid number." and 0 when there is none.
float KaParseFloat(const char* text, KtStatus* status);
// The same number without a message: false, `*value` left alone, when
// there is none.
[[nodiscard]] bool KaScanFloat(const char* text, float* value);
// The same of a whole token's view: the number must take all of it as it
// takes the text up to the token's end.
[[nodiscard]] bool KaScanFloat(const KaASFTokenView& token, float* value);
int KaParseInt(const char* text);
// "-inf" and "inf" (any case) as -FLT_MAX and FLT_MAX, else KaParseFloat.
float KaParseLimitValue(const char* text, KtStatus* status);
// The same without a message: false, `*value` left alone, when the text is
// no limit value.
[[nodiscard]] bool KaScanLimitValue(const char* text, float* value);
[[nodiscard]] bool KaScanLimitValue(const KaASFTokenView& token, float* value);
// The name ends with ".overridable".
bool KaIsOverridableName(const KtStr& name);
// Exactly one of "true", "yes", "on", "false", "no", "off".
bool KaIsBoolText(const KtStr& text);
// True for exactly "true", "yes" or "on".
bool KaBoolTextValue(const KtStr& text);
