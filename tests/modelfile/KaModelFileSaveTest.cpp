// The save both model-file forms share: a writer that gives up midway
// leaves the destination and its folder as they were.
#include "modelfile/KaModelFileSave.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/StatusTexts.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "toolkit/core/KtStatus.h"

namespace {

using kttest::MessagesOldestFirst;
using Texts = std::vector<std::string>;

// Each case saves over an existing file with a writer that puts out the same text but returns a
// different outcome, so the outcome alone decides whether the new text replaces the old.
TEST(KaSaveModelFileOrAbandon, EachOutcomeOfTheWriter) {
    struct Case {
        const char* name;
        KaSaveWrite outcome;
        bool saved;
        std::string file;  // the destination's content after the save
        Texts messages;
    };
    const std::string fileName = "model.mdl";
    // '@' stands for the full path, which is known only once the case has its folder. A failed
    // write is reported by the save itself; an abandoned one leaves just the writer's own message.
    const Case cases[] = {
        {"written", KaSaveWrite::kWritten, true, "new text\n", {}},
        {"failed", KaSaveWrite::kFailed, false, "old text\n", {"Unable to write '@'."}},
        {"abandoned", KaSaveWrite::kAbandoned, false, "old text\n", {"The content could not be made."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kttest::TempDir dir;
        const std::string path = dir / fileName;
        ASSERT_TRUE(kttest::WriteFile(path, "old text\n"));
        KtGlobalStatus.clear();
        const bool saved = KaSaveModelFileOrAbandon(path.c_str(), [&c](std::ostream& out) {
            out << "new text\n";
            // Pushes the text out before the writer gives up, so that there is partial output to
            // discard.
            out.flush();
            if (c.outcome == KaSaveWrite::kAbandoned) KtAddError("The content could not be made.");
            return c.outcome;
        });
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(kttest::ReadFile(path), c.file);
        // No temporary file may stay beside the destination, whatever the outcome.
        EXPECT_EQ(kttest::FolderEntries(dir.path()), Texts{fileName});
        Texts expected = c.messages;
        for (std::string& m : expected)
            if (m.find('@') != std::string::npos) m.replace(m.find('@'), 1, path);
        EXPECT_EQ(MessagesOldestFirst(), expected);
        // Keeps this case's errors from reaching a later test.
        KtGlobalStatus.clear();
    }
}

}  // namespace
