/*
 * Exercises environment reads and writes through two backings: the real process environment,
 * reached with no second argument or through KtSystemEnv, and EchoEnv, a fake handed in by
 * pointer. The tests that set variables take their names from OwnName and unset them before they
 * end, so no value leaks into a later test. Lookups of required variables that fail end the
 * process, so they run as death tests.
 */
#include "toolkit/system/KtEnv.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A variable name of this process alone, so parallel runs cannot meet.
std::string OwnName(const char* stem) {
    return std::string("KT_ENVTEST_") + stem + "_" + std::to_string(getpid());
}

TEST(KtEnv, SetReadAndUnsetThroughTheProcessEnvironment) {
    const std::string name = OwnName("A");
    EXPECT_EQ(KtEnvIsSet(name.c_str()), 0);
    EXPECT_EQ(KtGetEnvCopy(name.c_str()), nullptr);
    EXPECT_TRUE(KtGetEnv(name.c_str()).isNull());

    // Setting twice shows that a second set overwrites: the reads below must give "second".
    KtSetEnv(name.c_str(), "first");
    KtSetEnv(name.c_str(), "second");
    EXPECT_EQ(KtEnvIsSet(name.c_str()), 1);
    char* copy = KtGetEnvCopy(name.c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "second");
    // The copy must be memory of its own, not the pointer std::getenv hands out; otherwise the
    // free below would hit the environment itself.
    EXPECT_NE(copy, std::getenv(name.c_str()));
    std::free(copy);
    EXPECT_STREQ(KtGetEnv(name.c_str()).c_str(), "second");
    EXPECT_STREQ(KtGetEnvRequired(name.c_str()).c_str(), "second");

    KtUnsetEnv(name.c_str());
    EXPECT_EQ(KtEnvIsSet(name.c_str()), 0);
}

TEST(KtEnv, EmptyValueIsSetAndNotNull) {
    const std::string name = OwnName("EMPTY");
    KtSetEnv(name.c_str(), "");
    EXPECT_EQ(KtEnvIsSet(name.c_str()), 1);
    KtStr value = KtGetEnv(name.c_str());
    EXPECT_FALSE(value.isNull());
    EXPECT_EQ(value.length(), 0);
    KtUnsetEnv(name.c_str());
}

TEST(KtSystemEnv, IsTheProcessEnvironment) {
    const std::string name = OwnName("SYS");
    KtSystemEnv env;
    env.setenv(name.c_str(), "v1");
    env.setenv(name.c_str(), "v2");
    EXPECT_STREQ(std::getenv(name.c_str()), "v2");
    char* copy = env.getenv(name.c_str());
    EXPECT_STREQ(copy, "v2");
    std::free(copy);
    EXPECT_STREQ(KtGetEnv(name.c_str(), &env).c_str(), "v2");
    env.unsetenv(name.c_str());
    EXPECT_EQ(std::getenv(name.c_str()), nullptr);
    EXPECT_EQ(env.getenv(name.c_str()), nullptr);
}

// Answers every name with the name itself, and nothing for "NONE".
class EchoEnv : public KtAbstractEnv {
public:
    // The result comes from strdup because callers own what getenv returns and release it with
    // std::free, as the KtSystemEnv test does.
    char* getenv(const char* name) override {
        return std::strcmp(name, "NONE") == 0 ? nullptr : strdup(name);
    }
    void setenv(const char*, const char*) override {}
    void unsetenv(const char*) override {}
};

TEST(KtEnv, GetThroughAGivenEnvironment) {
    EchoEnv env;
    EXPECT_STREQ(KtGetEnv("X1", &env).c_str(), "X1");
    EXPECT_TRUE(KtGetEnv("NONE", &env).isNull());
    EXPECT_STREQ(KtGetEnvRequired("X2", &env).c_str(), "X2");
}

TEST(KtEnvDeathTest, RequiredVariablesEndTheProcess) {
    const std::string name = OwnName("MISSING");
    // EXPECT_EXIT matches this against the child's whole stderr, and Eq allows no extra output
    // before or after it.
    const std::string message = "Environment variable '" + name + "' not defined.\n";
    EchoEnv env;
    EXPECT_EXIT(KtGetEnvCopyRequired(name.c_str()), ::testing::ExitedWithCode(1), ::testing::Eq(message));
    EXPECT_EXIT(KtGetEnvRequired(name.c_str()), ::testing::ExitedWithCode(1), ::testing::Eq(message));
    EXPECT_EXIT(KtGetEnvRequired("NONE", &env), ::testing::ExitedWithCode(1),
                ::testing::Eq(std::string("Environment variable 'NONE' not defined.\n")));
}

}  // namespace
