/*
 * Turns a status's message chain into strings by following older() from newest() to null; the
 * oldest-first list is that same walk reversed, so both hold equal texts.
 */
#include "tests/support/StatusTexts.h"

namespace kttest {

std::string Show(const KtStr& s) { return s.isNull() ? "<null>" : s.c_str(); }

std::vector<std::string> Messages(const KtStatus& status) {
    std::vector<std::string> texts;
    for (const KtMessage* m = status.newest(); m; m = m->older()) texts.push_back(Show(m->text()));
    return texts;
}

std::vector<std::string> MessagesOldestFirst(const KtStatus& status) {
    std::vector<std::string> texts = Messages(status);
    return std::vector<std::string>(texts.rbegin(), texts.rend());
}

}  // namespace kttest
