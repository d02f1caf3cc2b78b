/*
 * Compares the user and host names the toolkit reports with what the system calls give directly.
 */
#include "toolkit/system/KtUserInfo.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>
#include <cstring>

namespace {

TEST(KtUserInfo, EffectiveUsersEntry) {
    struct passwd* entry = getpwuid(geteuid());
    if (!entry) {
        EXPECT_FALSE(KtUserInfo(nullptr, nullptr));
        return;
    }
    // Copied at once, because getpwuid may return static storage that a later lookup overwrites.
    const std::string login = entry->pw_name;
    const std::string gecos = entry->pw_gecos ? entry->pw_gecos : "";
    KtStr gotLogin;
    KtStr gotName;
    ASSERT_TRUE(KtUserInfo(&gotLogin, &gotName));
    EXPECT_EQ(std::string(gotLogin.c_str()), login);
    EXPECT_EQ(std::string(gotName.c_str()), gecos);
    EXPECT_TRUE(KtUserInfo(nullptr, nullptr));
}

TEST(KtHostName, MatchesTheSystem) {
    char buffer[256] = {};
    ASSERT_EQ(gethostname(buffer, sizeof buffer - 1), 0);
    // The expected name is cut to 79 bytes, the longest KtHostName is held to here.
    std::string expected(buffer, strnlen(buffer, 79));
    EXPECT_EQ(std::string(KtHostName().c_str()), expected);
}

}  // namespace
