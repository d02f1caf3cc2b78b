/*
 * Tests the replacement of "$NAME" in texts by values from an environment, and the two ways back:
 * KtUnexpandedEnvText protects a text from expansion, and KtCollapsedEnvPath puts a variable in
 * place of the leading directories it stands for. Most tests pass a CountingEnv, whose counter
 * exposes expansions that do not settle. A few use the process environment to cover the forms
 * without an environment argument.
 */
#include "toolkit/system/KtEnvPath.h"

#include "toolkit/system/KtEnv.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "tests/support/KtTestHelpers.h"

namespace {

// An environment of fixed values that counts how often it is asked. After a
// thousand questions it answers "unset", so that a runaway expansion ends
// with a wrong text instead of a hang.
class CountingEnv : public kttest::MapEnv {
public:
    int lookups = 0;

    char* getenv(const char* name) override {
        // The counter runs over the whole life of the object, so tests that limit it start with a
        // new environment for each case.
        if (++lookups > 1000) return nullptr;
        return kttest::MapEnv::getenv(name);
    }
};

// The values cover the difficult shapes: one or several slashes at the end, a reference to another
// variable, to itself, in a circle between P and Q, and GROW, which would double with every round.
CountingEnv SampleEnv() {
    CountingEnv env;
    env.values = {
        {"HOME", "/u/me/"},  {"A", "/a"}, {"R", "/r///"}, {"NEST", "$HOME/n"},
        {"SELF", "$SELF/x"}, {"P", "$Q"}, {"Q", "$P"},    {"GROW", "$GROW$GROW"},
    };
    return env;
}

// The two forms differ in the slashes that end a value. R is "/r///", so "$R/x" becomes "/r/x" as
// a path, but "/r////x" where values are inserted unchanged.
struct ExpandCase {
    const char* text;
    const char* asPath;  // KtExpandEnvPath
    const char* asVars;  // KtExpandEnvVars
};

TEST(KtEnvPathExpand, TableOfTexts) {
    // Unset names and a lone "$" stay as they are. "$P" leads to "$Q" and from there to "$P"
    // again, where it stops. The byte 0x7f comes out as a plain "$".
    const ExpandCase cases[] = {
        {"$HOME/x", "/u/me/x", "/u/me//x"},
        {"$HOME", "/u/me", "/u/me/"},
        {"$R/x", "/r/x", "/r////x"},
        {"$UNSET/x", "$UNSET/x", "$UNSET/x"},
        {"abc$", "abc$", "abc$"},
        {"$", "$", "$"},
        {"$$HOME", "$/u/me", "$/u/me/"},
        {"$A $A\t$A\f$A\n$A", "/a /a\t/a\f/a\n/a", "/a /a\t/a\f/a\n/a"},
        {"pre$A/post", "pre/a/post", "pre/a/post"},
        {"$NEST/y", "/u/me/n/y", "/u/me//n/y"},
        {"plain text", "plain text", "plain text"},
        {"", "", ""},
        {"x\x7fy", "x$y", "x$y"},
        // A value that refers to itself is expanded once; the inner
        // reference stays as it stands.
        {"$SELF", "$SELF/x", "$SELF/x"},
        {"$SELF/z", "$SELF/x/z", "$SELF/x/z"},
        {"$P", "$P", "$P"},
        {"$GROW", "$GROW$GROW", "$GROW$GROW"},
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(c.text);
        CountingEnv env = SampleEnv();
        EXPECT_STREQ(KtExpandEnvPath(KtStr(c.text), &env).c_str(), c.asPath);
        // Both calls count on the same environment, so the limit is 20 lookups after the first and
        // 40 after the second.
        EXPECT_LT(env.lookups, 20);
        EXPECT_STREQ(KtExpandEnvVars(KtStr(c.text), &env).c_str(), c.asVars);
        EXPECT_LT(env.lookups, 40);
    }
}

TEST(KtEnvPathExpand, InPlaceFormsAndNull) {
    CountingEnv env = SampleEnv();
    KtStr path("$HOME/x");
    KtExpandEnvPathInPlace(path, &env);
    EXPECT_STREQ(path.c_str(), "/u/me/x");
    KtStr vars("$HOME/x");
    KtExpandEnvVarsInPlace(vars, &env);
    EXPECT_STREQ(vars.c_str(), "/u/me//x");

    // Null stays null and does not turn into the empty string.
    EXPECT_TRUE(KtExpandEnvPath(KtStr(), &env).isNull());
    EXPECT_TRUE(KtExpandEnvVars(KtStr(), &env).isNull());
    KtStr null;
    KtExpandEnvPathInPlace(null, &env);
    EXPECT_TRUE(null.isNull());
}

TEST(KtEnvPathExpand, ProcessEnvironmentForms) {
    // The process id makes it unlikely that the variable is already in the inherited environment.
    std::string name = "KT_ENVPATH_TEST_" + std::to_string(getpid());
    setenv(name.c_str(), "/proc/dir/", 1);
    KtStr text(("$" + name + "/f").c_str());
    EXPECT_STREQ(KtExpandEnvPath(text).c_str(), "/proc/dir/f");
    EXPECT_STREQ(KtExpandEnvVars(text).c_str(), "/proc/dir//f");
    // The in-place form works on a copy, and the later check of text shows that the original is
    // not changed through it.
    KtStr inPlace(text);
    KtExpandEnvPathInPlace(inPlace);
    EXPECT_STREQ(inPlace.c_str(), "/proc/dir/f");
    EXPECT_STREQ(text.c_str(), ("$" + name + "/f").c_str());
    unsetenv(name.c_str());
    // Once the variable is gone the reference stays, so the value was not remembered from the
    // calls above.
    EXPECT_STREQ(KtExpandEnvPath(text).c_str(), text.c_str());
}

struct UnexpandedCase {
    const char* text;
    const char* unexpanded;
};

// A "$" that would start an expansion is replaced by the byte 0x7f, and the others are kept. In
// "$UNSET$A/y" the first stays and the second is replaced; expanding the result turns 0x7f back
// into "$" without looking at A, which restores the text.
TEST(KtEnvPathUnexpanded, OnlyWhatWouldExpandIsKeptFromIt) {
    // Some literals are split after \x7f because a hexadecimal escape takes in every hexadecimal
    // digit that follows, and the "A" of the name is one. "\x7fHOME" needs no split, since H is
    // not.
    const UnexpandedCase cases[] = {
        {"$HOME/x", "\x7fHOME/x"},
        {"$UNSET/x", "$UNSET/x"},
        {"$", "$"},
        {"abc$", "abc$"},
        {"$/x", "$/x"},
        // The first "$" names "$HOME", unset; the expansion goes on after it.
        {"$$HOME", "$\x7fHOME"},
        {"$UNSET$A/y",
         "$UNSET\x7f"
         "A/y"},
        {"$A $A\t$UNSET\n$A",
         "\x7f"
         "A \x7f"
         "A\t$UNSET\n\x7f"
         "A"},
        {"$SELF/z", "\x7fSELF/z"},
        {"pre$NEST/post", "pre\x7fNEST/post"},
        {"plain text", "plain text"},
        {"", ""},
    };
    for (const UnexpandedCase& c : cases) {
        SCOPED_TRACE(c.text);
        CountingEnv env = SampleEnv();
        const KtStr unexpanded = KtUnexpandedEnvText(KtStr(c.text), &env);
        EXPECT_STREQ(unexpanded.c_str(), c.unexpanded);
        // The round trip has to hold for both forms of expansion.
        EXPECT_STREQ(KtExpandEnvPath(unexpanded, &env).c_str(), c.text);
        EXPECT_STREQ(KtExpandEnvVars(unexpanded, &env).c_str(), c.text);
    }
    CountingEnv env = SampleEnv();
    EXPECT_TRUE(KtUnexpandedEnvText(KtStr(), &env).isNull());

    std::string name = "KT_UNEXPANDED_TEST_" + std::to_string(getpid());
    const KtStr text(("$" + name + "/f").c_str());
    unsetenv(name.c_str());
    // The same text is kept while the variable is unset and protected once it is set.
    EXPECT_STREQ(KtUnexpandedEnvText(text).c_str(), text.c_str());
    setenv(name.c_str(), "/proc/dir/", 1);
    EXPECT_STREQ(KtUnexpandedEnvText(text).c_str(), ("\x7f" + name + "/f").c_str());
    unsetenv(name.c_str());
}

// The expected return value, 1 if the path was rewritten and 0 if not, and the path afterwards.
struct CollapseCase {
    const char* path;
    int changed;
    const char* result;
};

// The variable holds "/data/proj/". It has to match from the start of the path and end at a whole
// component, so "/data/project/x" and "/other/data/proj/x" stay. The slashes at the join are
// reduced to one: "/data/proj//anim/walk.v" becomes "$ORVIK_DATA_DIR/anim/walk.v".
TEST(KtEnvPathCollapse, TableOfPaths) {
    const CollapseCase cases[] = {
        {"/data/proj//anim/walk.v", 1, "$ORVIK_DATA_DIR/anim/walk.v"},
        {"/data/proj/anim/walk.v", 1, "$ORVIK_DATA_DIR/anim/walk.v"},
        {"/data/proj", 1, "$ORVIK_DATA_DIR"},
        {"/data/proj/", 1, "$ORVIK_DATA_DIR"},
        {"/data/project/x", 0, "/data/project/x"},
        {"/data/pro", 0, "/data/pro"},
        {"/other/data/proj/x", 0, "/other/data/proj/x"},
        {"anim/walk.v", 0, "anim/walk.v"},
        {"", 0, ""},
    };
    for (const CollapseCase& c : cases) {
        SCOPED_TRACE(c.path);
        CountingEnv env;
        env.values["ORVIK_DATA_DIR"] = "/data/proj/";
        KtStr path(c.path);
        EXPECT_EQ(KtCollapseEnvPath(path, KtStr("ORVIK_DATA_DIR"), &env), c.changed);
        EXPECT_STREQ(path.c_str(), c.result);

        // Starts as the opposite of the expected answer, so a call that does not write the flag
        // fails the test.
        bool changed = !c.changed;
        KtStr source(c.path);
        KtStr copy = KtCollapsedEnvPath(source, KtStr("ORVIK_DATA_DIR"), &env, &changed);
        EXPECT_EQ(changed, c.changed != 0);
        EXPECT_STREQ(copy.c_str(), c.result);
        // Unlike the in-place form above, this one must leave its argument alone.
        EXPECT_STREQ(source.c_str(), c.path);
    }
}

TEST(KtEnvPathCollapse, UnsetVariableAndRoundTrip) {
    CountingEnv env;
    KtStr path("/data/proj/x");
    // An unset variable matches nothing, and the path is left alone.
    EXPECT_EQ(KtCollapseEnvPath(path, KtStr("ORVIK_DATA_DIR"), &env), 0);
    EXPECT_STREQ(path.c_str(), "/data/proj/x");

    // This value has no slash at its end, yet it collapses like the one in the table, and
    // expanding the result gives the first path again.
    env.values["KEL_DATA_DIR"] = "/data/proj";
    KtStr collapsed = KtCollapsedEnvPath(KtStr("/data/proj/model/m.gm"), KtStr("KEL_DATA_DIR"), &env);
    EXPECT_STREQ(collapsed.c_str(), "$KEL_DATA_DIR/model/m.gm");
    EXPECT_STREQ(KtExpandEnvPath(collapsed, &env).c_str(), "/data/proj/model/m.gm");
}

TEST(KtEnvPathCollapse, ProcessEnvironmentForm) {
    std::string name = "KT_COLLAPSE_TEST_" + std::to_string(getpid());
    setenv(name.c_str(), "/p/q", 1);
    bool changed = false;
    // The third argument is the flag here, not an environment; the type of the pointer selects the
    // form that reads the process environment.
    KtStr collapsed = KtCollapsedEnvPath(KtStr("/p/q/r"), KtStr(name.c_str()), &changed);
    EXPECT_TRUE(changed);
    EXPECT_STREQ(collapsed.c_str(), ("$" + name + "/r").c_str());
    unsetenv(name.c_str());
}

}  // namespace
