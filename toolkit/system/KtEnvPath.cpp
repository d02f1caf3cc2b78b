#include "toolkit/system/KtEnvPath.h"

#include "toolkit/system/KtEnv.h"
#include "toolkit/system/KtPathName.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Characters that end the name of a reference.
bool EndsReference(char c) { return c == '/' || c == ' ' || c == '\t' || c == '\f' || c == '\n'; }

// Appends `text` to `out` with its references expanded. `active` holds the
// names whose values are being expanded around this text: a reference to one
// of them is copied unexpanded, which is what bounds the expansion.
void ExpandInto(const std::string& text, KtAbstractEnv* env, bool dropTrailingSlashes,
                std::vector<std::string>& active, std::string& out) {
    size_t i = 0;
    while (i < text.size()) {
        size_t dollar = text.find('$', i);
        if (dollar == std::string::npos) {
            out.append(text, i, std::string::npos);
            return;
        }
        out.append(text, i, dollar - i);
        size_t end = dollar + 1;
        while (end < text.size() && !EndsReference(text[end])) ++end;
        std::string name = text.substr(dollar + 1, end - dollar - 1);

        bool inside = false;
        for (const std::string& a : active) inside = inside || a == name;
        char* value = inside ? nullptr : env->getenv(name.c_str());
        if (!value) {
            // Unset (or already being expanded): keep the "$" and look for
            // further references right after it, as "$$HOME" needs.
            out += '$';
            i = dollar + 1;
            continue;
        }
        std::string raw(value);
        std::free(value);
        if (dropTrailingSlashes) {
            while (!raw.empty() && raw.back() == '/') raw.pop_back();
        }
        active.push_back(name);
        ExpandInto(raw, env, dropTrailingSlashes, active, out);
        active.pop_back();
        i = end;
    }
}

KtStr Expand(const KtStr& text, KtAbstractEnv* env, bool dropTrailingSlashes) {
    if (text.isNull()) return KtStr();
    std::string out;
    std::vector<std::string> active;
    ExpandInto(text.c_str(), env, dropTrailingSlashes, active, out);
    // Character 127 stands for a "$" that must not be expanded; it comes
    // out as "$".
    for (char& c : out) {
        if (c == '\x7f') c = '$';
    }
    return KtStr(out.c_str(), static_cast<int>(out.size()));
}

}  // namespace

KtStr KtExpandEnvVars(const KtStr& text) {
    KtSystemEnv env;
    return Expand(text, &env, false);
}

KtStr KtExpandEnvVars(const KtStr& text, KtAbstractEnv* env) { return Expand(text, env, false); }

void KtExpandEnvVarsInPlace(KtStr& text) { text = KtExpandEnvVars(text); }

void KtExpandEnvVarsInPlace(KtStr& text, KtAbstractEnv* env) { text = Expand(text, env, false); }

KtStr KtExpandEnvPath(const KtStr& text) {
    KtSystemEnv env;
    return Expand(text, &env, true);
}

KtStr KtExpandEnvPath(const KtStr& text, KtAbstractEnv* env) { return Expand(text, env, true); }

void KtExpandEnvPathInPlace(KtStr& text) { text = KtExpandEnvPath(text); }

void KtExpandEnvPathInPlace(KtStr& text, KtAbstractEnv* env) { text = Expand(text, env, true); }

KtStr KtUnexpandedEnvText(const KtStr& text, KtAbstractEnv* env) {
    if (text.isNull()) return KtStr();
    std::string out(text.c_str(), static_cast<size_t>(text.length()));
    // The names, each ended where its reference ends, so that each "$" of
    // a long run asks for its name without copying it.
    std::string names = out;
    for (char& c : names)
        if (EndsReference(c)) c = '\0';
    // From the last "$" to the first: a reference that spans a "$" made 127
    // has that character in its name, so the later ones are settled first.
    // Each "$" that stays is one the expansion reaches (the "$" before it
    // stayed unexpanded or is 127) and finds unset.
    for (size_t i = out.size(); i-- > 0;) {
        if (out[i] != '$') continue;
        char* value = env->getenv(names.c_str() + i + 1);
        if (!value) continue;
        std::free(value);
        out[i] = names[i] = '\x7f';
    }
    return KtStr(out.c_str(), static_cast<int>(out.size()));
}

KtStr KtUnexpandedEnvText(const KtStr& text) {
    KtSystemEnv env;
    return KtUnexpandedEnvText(text, &env);
}

int KtCollapseEnvPath(KtStr& path, const KtStr& name, KtAbstractEnv* env) {
    if (path.isNull() || name.isNull()) return 0;
    KtStr value = KtGetEnv(name.c_str(), env);
    if (value.isNull()) return 0;
    int n = value.length();
    while (n > 0 && value.c_str()[n - 1] == '/') --n;

    const char* p = path.c_str();
    int pathLength = path.length();
    if (pathLength < n || std::strncmp(p, value.c_str(), static_cast<size_t>(n)) != 0) return 0;
    if (pathLength != n && p[n] != '/') return 0;

    int restStart = n;
    while (restStart < pathLength && p[restStart] == '/') ++restStart;
    KtStr collapsed = KtStr("$") + name;
    if (restStart < pathLength) collapsed = KtJoinPath(collapsed, path.fromIndex(restStart));
    path = collapsed;
    return 1;
}

KtStr KtCollapsedEnvPath(const KtStr& path, const KtStr& name, KtAbstractEnv* env, bool* changed) {
    KtStr copy(path);
    bool didChange = KtCollapseEnvPath(copy, name, env) != 0;
    if (changed) *changed = didChange;
    return copy;
}

KtStr KtCollapsedEnvPath(const KtStr& path, const KtStr& name, bool* changed) {
    KtSystemEnv env;
    return KtCollapsedEnvPath(path, name, &env, changed);
}
