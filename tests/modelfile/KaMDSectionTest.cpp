// Covers modelfile/KaMDSection: the material lookup of the section rows,
// the written form of values that end in "\",
// and the number reader of the section loops (KtNumberScan, whose fast path
// reads the numbers that make the bulk of a model) against ">>".
#include "modelfile/KaMDSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "modelfile/KaModelData.h"
#include "modelfile/KaModelDataFile.h"
#include "tests/modelfile/ModelDataTestSupport.h"
#include "tests/support/TestStreamBufs.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtNumberScan.h"

namespace {

// What one read left: the value's bits, the stream's state and how much of
// the text is left.
struct Outcome {
    std::string value;
    std::ios_base::iostate state;
    std::streamsize left;
};

bool operator==(const Outcome& a, const Outcome& b) {
    return a.value == b.value && a.state == b.state && a.left == b.left;
}

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "{" << o.value << ", state " << o.state << ", left " << o.left << "}";
}

std::string Bits(double d) {
    unsigned long long bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (%016llx)", d, bits);
    return text;
}
std::string Bits(int i) { return std::to_string(i); }

// The stream's own extraction, the reference for the section loops' reader.
class StreamExtraction {
public:
    StreamExtraction(std::istream& in, KtNumberScan::Texts) : m_in(in) {}
    template <class T>
    StreamExtraction& operator>>(T& value) {
        m_in >> value;
        return *this;
    }
    bool fail() const { return m_in.fail(); }

private:
    std::istream& m_in;
};

// Reads numbers of type T from the text through `Scan` until a read fails,
// over a buffer that hands out `piece` characters at a time (0: one without
// a get area); the outcome of every read.
template <class Scan, class T>
std::vector<Outcome> ReadAll(const std::string& text, KtNumberScan::Texts texts, int piece) {
    std::unique_ptr<std::streambuf> buf;
    if (piece == 0)
        buf.reset(new kttest::UnbufferedBuf(text));
    else
        buf.reset(new kttest::PieceBuf(text, static_cast<std::size_t>(piece)));
    std::istream in(buf.get());
    Scan scan(in, texts);
    std::vector<Outcome> outcomes;
    for (int i = 0; i < 64; ++i) {
        T value = T(7);
        scan >> value;
        outcomes.push_back({Bits(value), in.rdstate(), in.rdbuf()->in_avail()});
        if (scan.fail()) break;
    }
    return outcomes;
}

// The section loops read exactly as ">>" does: the same values to the bit,
// the same text taken, the same stream state, wherever the buffer cuts the
// text and whatever the text is. The form with non-finite words differs
// from ">>" only in its words, so a text holding one is left to
// KtNumberScan's own tests for that form.
TEST(KaMDNumberScan, ReadsAsKtNumberScan) {
    const char* const texts[] = {
        "1 2 3\n",
        "12/7 3",
        "123456789 4",
        "1234567890 5",
        "2147483647 2147483648 1",
        "99999999999 2",
        "-5 6",
        "+5 6",
        "007 08",
        "12",
        "  \n 3\n \t4 ",
        "x 1",
        "",
        "1.5 2.25\n",
        "-0.0 0.0 ",
        "1e5 2E-3 ",
        "1. 2",
        ".5 -.5 ",
        "0.1 0.2 0.3 ",
        "-12.3456789 49.9999962 ",
        "1.5x 2",
        "1.5.3 ",
        "12345678901234567890 1",
        "1234567890123456789 1",
        "9007199254740992 9007199254740993 ",
        "0.00000000000000000000001 0.0000000000000000000001 ",
        "inf -inf nan 1 ",
        "-x",
        "- 1",
        "4\r\n5\r\n",
        "3.40282347e+38 1e39 ",
        "1.000000000000000000001 ",
    };
    for (const char* text : texts)
        for (KtNumberScan::Texts form : {KtNumberScan::kAsExtraction, KtNumberScan::kWithNonFinite})
            for (int piece : {0, 1, 2, 5, 1000}) {
                SCOPED_TRACE(testing::Message() << '"' << text << "\" form " << form << " piece " << piece);
                EXPECT_EQ((ReadAll<KtNumberScan, int>(text, form, piece)),
                          (ReadAll<StreamExtraction, int>(text, form, piece)));
                if (form == KtNumberScan::kWithNonFinite && std::strpbrk(text, "inIN")) continue;
                EXPECT_EQ((ReadAll<KtNumberScan, double>(text, form, piece)),
                          (ReadAll<StreamExtraction, double>(text, form, piece)));
            }
}

// Many random decimals as the writers print them (nine significant digits
// of a float) and as people type them (up to nineteen digits, up to
// twenty-two decimals): every one reads to the bits ">>" gives.
TEST(KaMDNumberScan, RandomDecimalsReadToTheSameBits) {
    std::mt19937_64 random(20261219);
    std::string text;
    for (int i = 0; i < 200000; ++i) {
        char number[64];
        if (i % 2 == 0) {
            std::uniform_real_distribution<float> any(-1000.0f, 1000.0f);
            float f = any(random);
            if (i % 6 == 0) f = std::ldexp(f, static_cast<int>(random() % 60) - 30);
            std::snprintf(number, sizeof number, "%.9g", static_cast<double>(f));
        } else {
            const int digits = 1 + static_cast<int>(random() % 19);
            const int decimals = static_cast<int>(random() % 23);
            std::string d;
            for (int k = 0; k < digits; ++k) d.push_back(static_cast<char>('0' + random() % 10));
            if (decimals > 0 && decimals < digits)
                d.insert(d.size() - static_cast<std::size_t>(decimals), ".");
            else if (decimals >= digits)
                d = "0." + std::string(static_cast<std::size_t>(decimals - digits), '0') + d;
            std::snprintf(number, sizeof number, "%s%s", random() % 2 ? "-" : "", d.c_str());
        }
        text += number;
        text += i % 3 == 0 ? "\n" : " ";
    }
    for (KtNumberScan::Texts form : {KtNumberScan::kAsExtraction, KtNumberScan::kWithNonFinite}) {
        KtISStream quick(text.c_str()), general(text.c_str());
        KtNumberScan a(quick, form);
        StreamExtraction b(general, form);
        int count = 0;
        for (;;) {
            double x = 0, y = 0;
            a >> x;
            b >> y;
            ASSERT_EQ(a.fail(), b.fail());
            if (a.fail()) break;
            ASSERT_EQ(Bits(x), Bits(y)) << "number " << count;
            ++count;
        }
        EXPECT_EQ(count, 200000);
        EXPECT_EQ(quick.rdstate(), general.rdstate());
    }
}

// A stream whose locale reads numbers otherwise is read by the stream
// itself, as ">>" would.
TEST(KaMDNumberScan, AnotherLocaleIsTheStreams) {
    struct Grouping : std::numpunct<char> {
        char do_thousands_sep() const override { return ','; }
        std::string do_grouping() const override { return "\3"; }
    };
    for (const char* text : {"1,234 5", "1,234.5 6"}) {
        SCOPED_TRACE(text);
        std::istringstream a(text), b(text);
        a.imbue(std::locale(std::locale::classic(), new Grouping));
        b.imbue(a.getloc());
        KtNumberScan quick(a);
        int x = 0, y = 0;
        quick >> x;
        b >> y;
        EXPECT_EQ(x, y);
        EXPECT_EQ(a.rdstate(), b.rdstate());
        EXPECT_EQ(a.tellg(), b.tellg());
    }
}

// The lookup answers as KaModelData::findMaterial does, whatever the name.
TEST(KaMDValue, ABlankFollowsAWrittenTextEndingInABackslash) {
    struct Case {
        const char* name;
        KtStr value;
        const char* written;
    } cases[] = {
        {"null", KtStr(), "[]"},
        {"plain", KtStr("arm"), "[arm]"},
        {"backslash", KtStr("\\"), "[\\ ]"},
        {"two backslashes", KtStr("arm\\\\"), "[arm\\\\ ]"},
        {"backslash inside", KtStr("a\\b"), "[a\\b]"},
        // Only the text before a NUL is written, and that is what counts.
        {"backslash before a NUL", KtStr("a\\\0b", 4), "[a\\ ]"},
        {"backslash after a NUL", KtStr("a\0b\\", 4), "[a]"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        out << '[' << KaMDValue{c.value} << ']';
        EXPECT_EQ(out.str(), c.written) << c.name;
    }
}

TEST(KaMDValue, NamesEndingInABackslashReadBackWhereverTheyStand) {
    // A "\" at the end of a line would join the next line to it; every
    // name and text value that may end in one is written and read back.
    using kttest::Body;
    KaModelData data;
    data.addBody(Body("arm\\", "GLOBAL", 1));
    data.addBody(Body("hand", "arm\\", 2));
    data.addMaterial(kttest::Material("skin\\", {{"images/skin\\", 0}}));
    data.materials[0]->textures[0].alphaOverrideImageName = "alpha\\";
    KaMDSliderGroup group;
    group.name = "face\\";
    KtDArray<KtStr> sliders;
    sliders.append(KtStr("\\"));
    sliders.append(KtStr("smile\\\\"));
    group.setSliders(sliders);
    KtDArray<KaMDSliderGroup> groups;
    groups.append(group);
    data.setSliderGroups(groups);
    KaMDVertices set = kttest::Vertices("set\\", 3);
    set.effects.addFlex(kttest::Flex("arm\\", {{0.5f, 1}}));
    set.effects.addBlend(kttest::Blend("face\\", "\\"));
    data.addVertices(set);
    data.addGeometry(kttest::Geometry("hand", "set\\", {"skin\\"}));
    KaMDInclude include;
    include.fileName = "/models/part\\";
    include.bodyNameSuffix = "_left\\";
    data.addInclude(include);

    std::ostringstream out;
    ASSERT_TRUE(KaWriteModelText(data, out));
    std::istringstream in(out.str());
    KaModelData back;
    KtGlobalStatus.clear();
    EXPECT_TRUE(KaReadModelDataWithHeader(back, in, KtStr(), false)) << out.str();
    EXPECT_EQ(kttest::Lines(back), kttest::Lines(data)) << out.str();
    EXPECT_NE(out.str().find("    \\ \n"), std::string::npos) << out.str();
    KtGlobalStatus.clear();
}

TEST(KaMDMaterialLookup, AnswersAsFindMaterial) {
    KaModelData data;
    data.addMaterial(kttest::Material("skin"));
    data.addMaterial(kttest::Material(""));
    KaMDMaterialLookup lookup(data.materials);
    const struct {
        const char* name;
        KtStr text;
    } cases[] = {
        {"held", KtStr("skin")},
        {"case matters", KtStr("Skin")},
        {"a prefix is another name", KtStr("ski")},
        {"the empty name is held", KtStr("")},
        {"null is not the empty name", KtStr()},
        {"never held", KtStr("bone")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lookup.hasName(c.text), data.findMaterial(c.text) != nullptr);
    }
    EXPECT_TRUE(lookup.hasName(KtStr("skin")));
    EXPECT_FALSE(lookup.hasName(KtStr("Skin")));
}

TEST(KaMDMaterialLookup, FollowsTheMaterialsAddedAndAListChangedElsewhere) {
    KaModelData data;
    KaMDMaterialLookup lookup(data.materials);
    EXPECT_FALSE(lookup.hasName(KtStr("skin")));
    lookup.add(*data.addMaterial(kttest::Material("skin")));
    EXPECT_TRUE(lookup.hasName(KtStr("skin")));
    // Appended without the lookup: the count tells, and the list is
    // indexed anew.
    data.addMaterial(kttest::Material("bone"));
    EXPECT_TRUE(lookup.hasName(KtStr("bone")));
    // Removed without the lookup.
    data.removeUnusedMaterials();
    EXPECT_EQ(data.materials.count(), 0);
    EXPECT_FALSE(lookup.hasName(KtStr("skin")));
    EXPECT_FALSE(lookup.hasName(KtStr("bone")));
}

}  // namespace
