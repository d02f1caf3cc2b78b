/*
 * Checks the text that the writer produces for a skeleton, chiefly by cycles: a text is read,
 * written, read again and written again, and the two written texts have to be the same bytes.
 * Details of single sections are checked on skeletons built by hand, from which a helper cuts the
 * part of interest. Errors are reported through a global status and not through return values, so
 * loops clear it before each case. The last tests write real files in a directory of their own and
 * check what is left there when a write fails.
 */
#include "skeleton/KaASFWriter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "skeleton/KaASFReader.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UnitFactorTexts.h"

namespace {

typedef std::vector<std::string> Strings;
using kttest::MessagesOldestFirst;

std::string Fixture(const char* name) { return std::string(KT_TEST_DATA_DIR) + "/" + name; }

std::string Write(const KaASFSkeleton& skel) {
    std::ostringstream out;
    KaWriteASF(skel, out);
    return out.str();
}

// Success is read from the global status, so an error left by earlier work would make a good read
// look failed. Tests that add an error on purpose do it after reading.
bool Read(KaASFSkeleton& skel, const std::string& text) {
    std::istringstream in(text);
    KaReadASF(skel, in, "/data");
    return !KtIsError();
}

class KaASFWriter : public kttest::StatusTest {};

// The exact bytes expected for the small fixture. Nine decimals show how a float really holds a
// number, as in 0.899999976 for 0.9. The stream failure test also searches this text to find the
// places where it cuts the output.
const char kSmallWritten[] =
    ":version 1.10\n"
    ":name test\n"
    ":units\n"
    "  angle deg\n"
    "  mass 1.00000\n"
    "  length 0.45000\n"
    ":documentation\n"
    "  two bones\n"
    ":root\n"
    "  axis xyz\n"
    "  order tx ty tz rx ry rz\n"
    "  position 0.000000000 0.000000000 0.000000000\n"
    "  orientation 0.000000000 0.000000000 0.000000000\n"
    ":bonedata\n"
    "  begin\n"
    "    id 1\n"
    "    name hip\n"
    "    direction 0.000000000 1.000000000 0.000000000\n"
    "    length 0.899999976\n"
    "    axis 0.000000000 0.000000000 90.000000000 xyz\n"
    "  end\n"
    "  begin\n"
    "    id 2\n"
    "    name femur\n"
    "    direction 0.000000000 -1.000000000 0.000000000\n"
    "    length 4.500000000\n"
    "    axis 0.000000000 0.000000000 0.000000000 xyz\n"
    "    dof rx ry rz\n"
    "    limits (-159.999984741 19.999998093)\n"
    "           (-69.999992371 69.999992371)\n"
    "           (-60.000000000 69.999992371)\n"
    "  end\n"
    ":hierarchy\n"
    "  begin\n"
    "    root hip\n"
    "    hip femur\n"
    "  end\n";

TEST_F(KaASFWriter, SmallSkeleton) {
    KaASFSkeleton skel;
    ASSERT_TRUE(Read(skel, kttest::ReadFile(Fixture("asf_small11.asf"))));
    std::string first = Write(skel);
    EXPECT_EQ(first, kSmallWritten);
    KaASFSkeleton again;
    ASSERT_TRUE(Read(again, first));
    // The file's -160 is read as the conversion gives it and written as
    // -159.999984741 (above); that text is the writer's own and reads back
    // to the same angle, so every later cycle writes the same bytes.
    EXPECT_EQ(Write(again), first);
    // Stricter than asking for errors: the cycle must not leave a warning either.
    EXPECT_FALSE(KtGlobalStatus.isSet());
}

// Runs three generations of each case. Comparing the texts stands in for comparing the skeletons
// field by field, and the counts guard against bones or roots that the writer drops without
// notice.
TEST_F(KaASFWriter, CyclesOfEveryFixtureInEveryVersion) {
    struct Case {
        const char* fixture;
        int version;  // 0: the file's own
    };
    const Case cases[] = {
        {"asf_small11.asf", 0},
        {"asf_public11.asf", 0},
        {"asf_public11.asf", KaASFVersion21},
        {"asf_public11.asf", KaASFVersion22},
        {"asf_full21.asf", 0},
        {"asf_full21.asf", KaASFVersion22},
        {"asf_full22.asf", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " as version " + std::to_string(c.version));
        KtGlobalStatus.clear();
        KaASFSkeleton skel;
        ASSERT_TRUE(Read(skel, kttest::ReadFile(Fixture(c.fixture))));
        // Changing the version after reading makes the writer use the newer form for data that
        // came from an older file.
        if (c.version) skel.header.version = c.version;
        std::string first = Write(skel);
        KaASFSkeleton again;
        // The streamed part is evaluated when the assertion fails and not before, so the message
        // list is not indexed while it may be empty.
        ASSERT_TRUE(Read(again, first)) << kttest::Messages()[0];
        EXPECT_EQ(again.bones.count(), skel.bones.count());
        EXPECT_EQ(again.roots.count(), skel.roots.count());
        // What the writer wrote reads back to the same values, also where
        // the file's own numbers did not convert exactly.
        std::string second = Write(again);
        EXPECT_EQ(second, first);
        KaASFSkeleton third;
        ASSERT_TRUE(Read(third, second));
        EXPECT_EQ(Write(third), first);
        EXPECT_FALSE(KtIsError());
    }
}

// A hand-built 2.1 skeleton: one root r, bones as the test adds them.
struct Built {
    KaASFSkeleton skel;
    // Kept so that a test can change the root after it was appended to the skeleton. The tests
    // themselves delete neither the root nor the bones.
    KaASFRoot* root;
    // The root starts without an axis order, which is enough for looking at the output. Tests that
    // read the text back call giveAxisOrder() first.
    Built(int version = KaASFVersion21) {
        skel.header.version = version;
        skel.header.name = "built";
        root = new KaASFRoot;
        root->name.set(std::string("r"));
        skel.roots.append(root);
    }
    // A root as the reader makes it, with its axis order.
    void giveAxisOrder() {
        // Axes are numbered from 1, so 1, 2, 3 is written as "xyz".
        for (int i = 0; i < 3; ++i) root->axisOrder[i] = i + 1;
    }
    // A null parent hangs the bone directly on the root. The caller may move it to another root
    // afterwards by setting b->root.
    KaASFBone* bone(const char* name, KaASFBone* parent = nullptr) {
        KaASFBone* b = new KaASFBone;
        b->name.set(std::string(name));
        b->root = root;
        b->parent = parent;
        for (int i = 0; i < 3; ++i) b->axisOrder[i] = i + 1;
        skel.bones.append(b);
        return b;
    }
    // The lines of the written text from the first that starts with `from`
    // up to the first after it that starts with `to`.
    std::string part(const std::string& from, const std::string& to) {
        // The skeleton is written anew on each call, so changes made between two calls show up in
        // the second.
        std::string text = Write(skel);
        size_t a = text.find(from);
        // Returning a text instead of an empty string makes the failed comparison say which
        // heading was missing.
        if (a == std::string::npos) return "<" + from + " not written>";
        // The search starts behind the first heading. If the end mark does not occur, the part
        // runs to the end of the text, and tests pass "@" to get that.
        size_t b = text.find(to, a + from.size());
        return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
    }
};

TEST_F(KaASFWriter, HeaderLines) {
    Built b;
    b.skel.header.length = KaASFUnit(1.0f, 1, KaASFMillimeter);
    EXPECT_EQ(b.part(":units", ":root"), ":units\n  mass kg\n  length mm\n  angle deg\n");
    // The factor 1 above was left out of the clause. Any other factor is written behind the unit
    // with its operator.
    b.skel.header.length = KaASFUnit(25.4f, 1, KaASFMillimeter);
    EXPECT_EQ(b.part(":units", ":root"), ":units\n  mass kg\n  length mm*25.4\n  angle deg\n");
    // Documentation gets two blanks in front of each line, so the empty third line turns into a
    // line of two blanks and "  second" is indented by four.
    b.skel.header.documentation = "first\n  second\n\nlast";
    EXPECT_EQ(b.part(":documentation", ":root"), ":documentation\n  first\n    second\n  \n  last\n");
    // A text whose lines already start with two blanks is written as it stands, so repeated cycles
    // do not push it further to the right.
    b.skel.header.documentation = "  indented\n  already";
    EXPECT_EQ(b.part(":documentation", ":root"), ":documentation\n  indented\n  already\n");
}

// Every factor is written as the table gives it, multiplied or divided,
// and reads back as the same float.
TEST_F(KaASFWriter, UnitFactors) {
    for (const kttest::UnitFactorText& c : kttest::kUnitFactorTexts) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        Built b;
        // The whole text is read again below, so the root needs the axis order that a read root
        // has.
        b.giveAxisOrder();
        // Mass divides while length and angle multiply, so both operators are tried with the same
        // factor.
        b.skel.header.mass = KaASFUnit(c.factor, 0, KaASFGram);
        b.skel.header.length = KaASFUnit(c.factor, 1, KaASFInch);
        b.skel.header.angle = KaASFUnit(c.factor, 1, KaASFDegree);
        EXPECT_EQ(b.part(":units", ":root"), std::string(":units\n  mass g/") + c.text + "\n  length in*" +
                                                 c.text + "\n  angle deg*" + c.text + "\n");
        KaASFSkeleton again;
        ASSERT_TRUE(Read(again, Write(b.skel))) << kttest::Messages()[0];
        // The units are compared exactly. A factor that lost its last digit in the text would fail
        // here.
        EXPECT_EQ(again.header.mass, b.skel.header.mass);
        EXPECT_EQ(again.header.length, b.skel.header.length);
        EXPECT_EQ(again.header.angle, b.skel.header.angle);
    }
}

TEST_F(KaASFWriter, RootBlocks) {
    Built b;
    b.root->id = 4;
    // A root with nothing set still gets its axis and order lines. The first keeps the blank after
    // the keyword, the second has none.
    EXPECT_EQ(b.part(":root", ":hierarchy"),
              ":root\n  id 4\n  name r\n  axis \n  order\n  position 0.000000000 0.000000000 0.000000000\n"
              "  orientation 0.000000000 0.000000000 0.000000000\n");

    // Angles are held in radians and written in the header's unit, so this value appears as 90
    // degrees.
    b.root->orientation[2] = 1.5707964f;
    // The numbers 3, 2, 1 are written as "zyx", and the rotation order 3, 1, 2 below as "zxy".
    b.root->axisOrder[0] = 3;
    b.root->axisOrder[1] = 2;
    b.root->axisOrder[2] = 1;
    b.root->bodyMass = 2.0f;
    b.root->cofMass = 0.5f;
    // For a root just the names of the degrees of freedom are written, on the order line. The
    // limits given here do not appear.
    b.root->dofs.append(new KaASFDofEntry(nullptr, KaASFDofTx, -FLT_MAX, FLT_MAX));
    b.root->dofs.append(new KaASFDofEntry(nullptr, KaASFDofRz, -FLT_MAX, FLT_MAX));
    b.root->rotationOrder.append(3);
    b.root->rotationOrder.append(1);
    b.root->rotationOrder.append(2);
    b.root->addAttribute(KaASFAttr("w"));
    KaASFStrConst label;
    label.name = "w.type";
    label.value = "float";
    b.root->addConstant(label);
    // Set while the version is still 2.1, so the expected text below has no scale line.
    b.root->scale[0] = 1.001f;
    EXPECT_EQ(
        b.part(":root", ":hierarchy"),
        ":root\n  id 4\n  name r\n  bodymass 2.000000000\n  cofmass 0.500000000\n  axis zyx\n  rotorder zxy\n"
        "  order tx rz\n  position 0.000000000 0.000000000 0.000000000\n"
        "  orientation 0.000000000 0.000000000 90.000000000\n  attr w\n  const w.type \"float\"\n");

    // The scale is written in 2.2 only, when it differs from 1 by more
    // than 0.0001.
    b.skel.header.version = KaASFVersion22;
    EXPECT_NE(b.part(":root", ":hierarchy").find("  scale 1.001000047 1.000000000 1.000000000\n"),
              std::string::npos);
    // The difference from 1 is 0.00005, below the threshold, so the line disappears again.
    b.root->scale[0] = 1.00005f;
    EXPECT_EQ(b.part(":root", ":hierarchy").find("scale"), std::string::npos);

    // 1.1 roots have neither id nor name.
    b.skel.header.version = KaASFVersion11;
    std::string root11 = b.part(":root", ":hierarchy");
    EXPECT_EQ(root11.find("  id"), std::string::npos);
    EXPECT_EQ(root11.find("  name"), std::string::npos);
}

TEST_F(KaASFWriter, BoneBlocks) {
    Built b;
    // Lengths are held in inches, so the bone's length of 1 is written as 2.539999962, the float
    // nearest to 2.54.
    b.skel.header.length = KaASFUnit(1.0f, 1, KaASFCentimeter);
    KaASFBone* arm = b.bone("arm");
    arm->length = 1.0f;
    // Rotation limits are converted, so pi becomes 180. A range from -FLT_MAX to FLT_MAX is
    // written as "(-inf inf)" and not left out, because the pairs belong to the degrees of freedom
    // by position. The translation limits -2 and 5 are written unconverted although the header
    // says centimetres.
    arm->dofs.append(new KaASFDofEntry(nullptr, KaASFDofRx, -3.14159274f, 3.14159274f));
    arm->dofs.append(new KaASFDofEntry(nullptr, KaASFDofRy, -FLT_MAX, FLT_MAX));
    arm->dofs.append(new KaASFDofEntry(nullptr, KaASFDofTx, -2.0f, 5.0f));
    EXPECT_EQ(b.part("  begin", ":hierarchy"),
              "  begin\n    name arm\n    direction 0.000000000 0.000000000 0.000000000\n"
              "    length 2.539999962\n    axis 0.000000000 0.000000000 0.000000000 xyz\n"
              "    dof rx ry tx\n"
              "    limits (-180.000000000 180.000000000)\n"
              "           (-inf inf)\n"
              "           (-2.000000000 5.000000000)\n"
              "  end\n");
}

// The line is written when the value differs from what the bone's place implies: true under
// another bone, false directly under the root. The two matching cases and the unset one write
// nothing.
TEST_F(KaASFWriter, ParentScaleCompensate) {
    struct Case {
        const char* name;
        bool hasParent;
        int value;  // -1 unset
        const char* line;
    };
    const Case cases[] = {
        {"true under a parent bone", true, 1, nullptr},
        {"false under a parent bone", true, 0, "    parent-scale-compensate false\n"},
        {"true under the root", false, 1, "    parent-scale-compensate true\n"},
        {"false under the root", false, 0, nullptr},
        {"unset", true, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Built b(KaASFVersion22);
        KaASFBone* top = b.bone("top");
        KaASFBone* child = b.bone("child", c.hasParent ? top : nullptr);
        if (c.value >= 0) {
            child->parentScaleCompensate = static_cast<uint8_t>(c.value);
            // The value and the mark that it is unset are separate fields, so a test that sets one
            // has to clear the other.
            child->parentScaleCompensateUnset = 0;
        }
        // The cut starts at the child's name and ends at its own end line, so the block of "top"
        // cannot satisfy the search.
        std::string block = b.part("    name child", "  end");
        if (c.line)
            EXPECT_NE(block.find(c.line), std::string::npos);
        else
            EXPECT_EQ(block.find("parent-scale-compensate"), std::string::npos);
    }
}

TEST_F(KaASFWriter, HierarchyAndSkin) {
    Built b;
    KaASFRoot* second = new KaASFRoot;
    second->name.set(std::string("s"));
    b.skel.roots.append(second);
    KaASFBone* a = b.bone("a");
    b.bone("b", a);
    KaASFBone* c = b.bone("c", a);
    // The parent remains "a" while the root is now "s". The expected text therefore has "s" alone
    // on a line and "a c" after it, apart from the line "a b" under the first root.
    c->root = second;  // attached under s on a line of its own
    EXPECT_EQ(b.part(":hierarchy", "\n  end"), ":hierarchy\n  begin\n    r a\n    a b\n    s\n    a c");

    // Without bones the bone section is left out completely, but the hierarchy section stays and
    // names the root alone.
    Built none;
    EXPECT_EQ(Write(none.skel).find(":bonedata"), std::string::npos);
    EXPECT_EQ(none.part(":hierarchy", "@"), ":hierarchy\n  begin\n    r\n  end\n");

    KaASFSkinEntry entry;
    entry.name = "body";
    entry.units = KaASFUnit(1.0f, 1, KaASFCentimeter);
    entry.prefixFrom = "l_";
    entry.prefixTo = "left_";
    entry.path.path = "/data/body.obj";
    none.skel.addSkinEntry(entry);
    KtPath file;
    file.path = "/data/old.obj";
    // Appended after the entry, yet written before it: plain skin files get their own ":skin"
    // lines ahead of the block with the entries.
    none.skel.skinFiles.append(file);
    EXPECT_EQ(none.part(":skin", "@"),
              ":skin /data/old.obj\n:skin\n  begin\n    name body\n    units cm\n"
              "    prefix \"l_\" \"left_\"\n    path \"/data/body.obj\"\n  end\n");
}

// Renaming rules are written with the escapes their reader undoes, and a
// path with a double quote bare, so that both read back.
TEST_F(KaASFWriter, SkinTextsWithQuotesReadBack) {
    Built b;
    b.giveAxisOrder();
    KaASFSkinEntry entry;
    entry.name = "body";
    entry.units = KaASFUnit(1.0f, 1, KaASFCentimeter);
    // Written as "say \"hi\"" inside quotes, with a backslash before each inner quote that the
    // reader removes again.
    entry.prefixFrom = "say \"hi\"";
    entry.prefixTo = "x";
    // A path is normally written in quotes. This one holds a quote itself and is written without
    // them.
    entry.path.path = "/data/a\"b.obj";
    b.skel.addSkinEntry(entry);
    KaASFSkinEntry odd = entry;
    odd.name = "odd";
    odd.prefixFrom = KtStr();
    odd.path.path = "/data/\xff.obj";  // a quoted text would end at this byte
    b.skel.addSkinEntry(odd);
    std::string text = Write(b.skel);
    EXPECT_NE(text.find("    prefix \"say \\\"hi\\\"\" \"x\"\n    path /data/a\"b.obj\n"), std::string::npos)
        << text;
    KaASFSkeleton again;
    ASSERT_TRUE(Read(again, text)) << kttest::Messages()[0];
    const KaASFSkinEntry* back = again.findSkinEntry("body");
    // Stops the test before the pointer is used if the entry was lost.
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->prefixFrom.c_str(), "say \"hi\"");
    EXPECT_STREQ(back->path.path.c_str(), "/data/a\"b.obj");
    ASSERT_NE(again.findSkinEntry("odd"), nullptr);
    EXPECT_STREQ(again.findSkinEntry("odd")->path.path.c_str(), "/data/\xff.obj");
}

// An attribute name that opens a quote it does not close (the byte 255 ends
// a quoted text) takes the rest of its line when read again, so the names
// after it go on an "attr" line of their own.
TEST_F(KaASFWriter, AttributeNamesThatLeaveAQuoteOpenReadBack) {
    // The byte 255 ends a quoted name and is not part of it, so the reader gets "\"b c" with its
    // quote left open. "\"e\"" is closed. "\"f\\\"" ends in an escaped quote and therefore counts
    // as open.
    const std::string text =
        ":version 2.1\n:units\n  mass kg\n  length in\n  angle deg\n"
        ":root\n  axis XYZ\n  order TX\n  attr a \"b c\xff d \"e\" \"f\\\"\xff g\n"
        ":bonedata\n  begin\n    name arm\n    direction 0 1 0\n    length 1\n    axis 0 0 0 XYZ\n"
        "    attr \"x\xff y\n  end\n:hierarchy\n  begin\n    root arm\n  end\n";
    KaASFSkeleton skel;
    ASSERT_TRUE(Read(skel, text)) << kttest::Messages()[0];
    // Collects the names in list order, so the comparison also notices a changed order.
    auto names = [](const KaASFNode& node) {
        Strings out;
        for (KtListIterator<KaASFAttr*> it(node.attributes); !it.atEnd(); it.next())
            out.push_back((*it.data())->name.c_str());
        return out;
    };
    const Strings rootNames{"a", "\"b c", "d", "\"e\"", "\"f\\\"", "g"};
    ASSERT_EQ(names(*skel.roots[0]), rootNames);
    const std::string first = Write(skel);
    // A new attr line starts after "\"b c" and after the name with the escaped quote. The closed
    // name "\"e\"" can be followed by another on the same line.
    EXPECT_NE(first.find("  attr a \"b c\n  attr d \"e\" \"f\\\"\n  attr g\n"), std::string::npos) << first;
    EXPECT_NE(first.find("    attr \"x\n    attr y\n"), std::string::npos) << first;
    KaASFSkeleton again;
    ASSERT_TRUE(Read(again, first)) << kttest::Messages()[0];
    EXPECT_EQ(names(*again.roots[0]), rootNames);
    EXPECT_EQ(names(*again.bones[0]), (Strings{"\"x", "y"}));
    EXPECT_EQ(Write(again), first);
}

// Roots named so that a hierarchy line would end the section or start a
// keyword can hold no bones; their lines are left out so the text reads back.
TEST_F(KaASFWriter, RootsThatCannotStartAHierarchyLine) {
    // "END" would close the hierarchy section, since case does not matter there, and ":x" would
    // start a keyword. Just the root "r" can carry a bone.
    const std::string text =
        ":version 2.1\n:units\n  mass kg\n  length in\n  angle deg\n"
        ":root\n  name END\n  axis XYZ\n  order TX\n:root\n  name :x\n  axis XYZ\n  order TX\n"
        ":root\n  name r\n  axis XYZ\n  order TX\n:bonedata\n  begin\n    name a\n"
        "    direction 0 1 0\n    length 1\n    axis 0 0 0 XYZ\n  end\n"
        ":hierarchy\n  begin\n  r a\n  end\n";
    KaASFSkeleton skel;
    ASSERT_TRUE(Read(skel, text));
    std::string first = Write(skel);
    EXPECT_NE(first.find(":hierarchy\n  begin\n    r a\n  end\n"), std::string::npos) << first;
    KaASFSkeleton again;
    ASSERT_TRUE(Read(again, first)) << kttest::Messages()[0];
    // The two other roots still have their own blocks, so leaving out their hierarchy lines loses
    // no root.
    EXPECT_EQ(again.roots.count(), 3);
    EXPECT_EQ(Write(again), first);
}

TEST_F(KaASFWriter, DofGroups) {
    // The entries below keep the address of this list. Declared first, it is destroyed last and
    // outlives the lists that refer to it.
    KaASFDofList spine;
    spine.name = "spine";
    spine.append(new KaASFDofEntry(nullptr, KaASFDofRx, -0.5f, 0.5f));
    spine.append(new KaASFDofEntry(nullptr, KaASFDofRy, -FLT_MAX, FLT_MAX));
    KaASFDofList whole, part;
    whole.append(new KaASFDofEntry(nullptr, KaASFDofTx, 0, 0));
    // An entry that names a group belongs to it, and a null group marks a single degree of
    // freedom. Both members of "spine" follow one another here, so the name alone stands for them.
    // The second list has one of the two and must spell it out as "spine<ry>".
    whole.append(new KaASFDofEntry(&spine, KaASFDofRx, 0, 0));
    whole.append(new KaASFDofEntry(&spine, KaASFDofRy, 0, 0));
    part.append(new KaASFDofEntry(&spine, KaASFDofRy, 0, 0));
    part.append(new KaASFDofEntry(nullptr, KaASFDofTz, 0, 0));
    std::ostringstream a, b;
    KaWriteDofList(a, whole);
    KaWriteDofList(b, part);
    EXPECT_EQ(a.str(), " tx spine");
    EXPECT_EQ(b.str(), " spine<ry> tz");

    KaASFHeader header;
    // With radians in the header the limits are written as they are held, -0.5 and 0.5.
    header.angle = KaASFUnit(1.0f, 1, KaASFRadian);
    std::ostringstream group;
    spine.writeAsGroup(group, header);
    EXPECT_EQ(group.str(),
              "  begin\n    name spine\n    dof rx ry\n    limits (-0.500000000 0.500000000)\n"
              "           (-inf inf)\n  end\n");
}

// A skeleton read from a text without :name is written without one, and
// reads back.
TEST_F(KaASFWriter, SkeletonWithoutName) {
    KaASFSkeleton skel;
    ASSERT_TRUE(
        Read(skel, ":version 2.1\n:units\n  mass kg\n  length in\n  angle deg\n:documentation\n  d\n"));
    // A missing name is held as null. The writer takes that as a sign to leave out the whole line.
    EXPECT_TRUE(skel.header.name.isNull());
    std::string text = Write(skel);
    EXPECT_FALSE(KtGlobalStatus.isSet());
    // The version 2.1 is written with two decimals as "2.10". The text has no root and no bones,
    // and the hierarchy section is written all the same, with nothing between its begin and end.
    EXPECT_EQ(text,
              ":version 2.10\n:units\n  mass kg\n  length in\n  angle deg\n:documentation\n  d\n"
              ":hierarchy\n  begin\n  end\n");
    KaASFSkeleton again;
    EXPECT_TRUE(Read(again, text));
    EXPECT_EQ(Write(again), text);
}

// Limits of translations are held as read and written as held, so a cycle in
// centimetres keeps them.
TEST_F(KaASFWriter, TranslationLimitsSurviveACycle) {
    const std::string text =
        ":version 2.1\n:units\n  mass kg\n  length cm\n  angle deg\n:root\n  name r\n  axis XYZ\n  order TX\n"
        ":bonedata\n  begin\n    name a\n    direction 1 0 0\n    length 10\n    axis 0 0 0 XYZ\n"
        "    dof tx l\n    limits (-10 10) (0 50)\n  end\n:hierarchy\n  begin\n  r a\n  end\n";
    KaASFSkeleton skel;
    ASSERT_TRUE(Read(skel, text));
    std::string first = Write(skel);
    EXPECT_NE(first.find("    limits (-10.000000000 10.000000000)\n           (0.000000000 50.000000000)\n"),
              std::string::npos);
    KaASFSkeleton again;
    ASSERT_TRUE(Read(again, first));
    // The limit is still 10, not the 3.937 inches that 10 cm would be. Converting it on one side
    // of the cycle and not on the other would change it with each pass.
    EXPECT_EQ(again.findBone("a")->dofs.entries[0]->upper, 10.0f);
    EXPECT_EQ(Write(again), first);
}

// A root read with an empty order keeps its order line.
TEST_F(KaASFWriter, RootWithoutDofsReadsBack) {
    const std::string text = ":version 1.10\n:root\n  order\n  axis XYZ\n:skin\n";
    KaASFSkeleton skel;
    ASSERT_TRUE(Read(skel, text));
    EXPECT_EQ(skel.roots[0]->dofs.count(), 0);
    std::string first = Write(skel);
    // The order line has to stay even though nothing follows the keyword. A root that was read
    // without degrees of freedom is written the same way and reads back.
    EXPECT_NE(first.find(":root\n  axis xyz\n  order\n  position"), std::string::npos) << first;
    KaASFSkeleton again;
    ASSERT_TRUE(Read(again, first)) << kttest::Messages()[0];
    EXPECT_EQ(Write(again), first);
}

TEST_F(KaASFWriter, VersionZeroWithARootIsAProgrammingError) {
    Built b(KaASFNoVersion);
    std::ostringstream out;
    // The pattern is a regular expression, so the dot is escaped to match a real full stop.
    EXPECT_DEATH(KaWriteASF(b.skel, out), "Invalid case\\.");
}

// An output that takes only the first `room` bytes.
class ShortBuffer : public std::streambuf {
public:
    explicit ShortBuffer(size_t room) : m_room(room) {}

protected:
    // No put area is set up, so each character written ends up in this call and is counted.
    int_type overflow(int_type c) override {
        // An end-of-file argument carries no character. The answer must be some other value, since
        // returning end-of-file would report a failure.
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        // The stream turns this result into its bad state, which is how the writer finds out. The
        // room stays at 0, so later characters fail as well.
        if (m_room == 0) return traits_type::eof();
        --m_room;
        return c;
    }

private:
    size_t m_room;
};

// Cuts the output at a chosen byte and checks which part reports it. A failure in the header gives
// two messages, the detail first and the general one after it. Failures in roots, bones and the
// hierarchy give one.
TEST_F(KaASFWriter, StreamFailures) {
    KaASFSkeleton skel;
    ASSERT_TRUE(Read(skel, kttest::ReadFile(Fixture("asf_small11.asf"))));
    const std::string text = kSmallWritten;
    struct Case {
        const char* name;
        size_t room;
        Strings messages;
    };
    // Offsets come from the expected text, so they move with it if a line changes. Adding 1 to 3
    // puts the cut inside the line in question: a room of 3 at the version lets ":ve" through.
    const Case cases[] = {
        {"at the version", 3, {"Unable to write version.", "Unable to write header info."}},
        {"at the name",
         text.find(":name") + 2,
         {"Unable to write skeleton name.", "Unable to write header info."}},
        {"at the units", text.find(":units") + 2, {"Unable to write units.", "Unable to write header info."}},
        {"at the angle",
         text.find("  angle") + 3,
         {"Unable to write angle units.", "Unable to write header info."}},
        {"at the mass",
         text.find("  mass") + 3,
         {"Unable to write mass conversion factor.", "Unable to write header info."}},
        {"at the documentation",
         text.find("  two") + 1,
         {"Unable to write documentation section.", "Unable to write header info."}},
        {"in the root", text.find("  position"), {"Unable to write root."}},
        {"in a bone", text.find("    name femur"), {"Unable to write bone."}},
        {"in the hierarchy", text.find("    hip femur"), {"Unable to write hierarchy."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages from the row before would otherwise be compared along with this row's.
        KtGlobalStatus.clear();
        ShortBuffer buffer(c.room);
        std::ostream out(&buffer);
        KaWriteASF(skel, out);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
    }
}

class KaASFWriterFile : public kttest::DirTest {};

TEST_F(KaASFWriterFile, WritesPlainAndCompressedFiles) {
    KaASFSkeleton skel;
    ASSERT_TRUE(Read(skel, kttest::ReadFile(Fixture("asf_small11.asf"))));
    std::string path = dir / "out.asf";
    KaWriteASFFile(skel, path.c_str());
    ASSERT_FALSE(KtGlobalStatus.isSet());
    EXPECT_EQ(kttest::ReadFile(path), kSmallWritten);

    // The check for the plain file is done by now, so a machine without gzip skips just the
    // compressed half.
    if (system("command -v gzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "gzip is not installed";
    std::string gz = dir / "out.asf.gz";
    KaWriteASFFile(skel, gz.c_str());
    ASSERT_FALSE(KtGlobalStatus.isSet()) << kttest::Messages()[0];
    KaASFSkeleton again;
    KaReadASFFile(again, gz.c_str());
    ASSERT_FALSE(KtIsError());
    // The small fixture has two bones, hip and femur, so the count shows that the compressed file
    // held the whole skeleton.
    EXPECT_EQ(again.bones.count(), 2);
}

// An error already in the status (left by earlier work) is not the
// writer's: the file is written and that error stays the only message.
TEST_F(KaASFWriterFile, AnEarlierErrorIsNotTheWriters) {
    KaASFSkeleton skel;
    ASSERT_TRUE(Read(skel, kttest::ReadFile(Fixture("asf_small11.asf"))));
    // Added after reading, because Read() would take this error for its own failure.
    KtAddError("Invalid frame range \"5x\".");
    std::string path = dir / "out.asf";
    KaWriteASFFile(skel, path.c_str());
    EXPECT_EQ(MessagesOldestFirst(), Strings{"Invalid frame range \"5x\"."});
    EXPECT_EQ(kttest::ReadFile(path), kSmallWritten);
}

TEST_F(KaASFWriterFile, AFullDiskIsReported) {
    // On Linux this device can be opened, but writing to it fails for lack of space. Systems that
    // do not have it skip the test.
    if (!kttest::FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    KaASFSkeleton skel;
    ASSERT_TRUE(Read(skel, kttest::ReadFile(Fixture("asf_small11.asf"))));
    KaWriteASFFile(skel, "/dev/full");
    // The cause given by the system comes first, and the message with the file's name follows.
    EXPECT_EQ(MessagesOldestFirst(), (Strings{"No space left on device", "Unable to write '/dev/full'."}));
}

// A compressor that fails (or is not there) leaves the file that stood
// there whole, and no half-written file beside it.
TEST_F(KaASFWriterFile, AFailedWriteKeepsTheOldFile) {
    KaASFSkeleton skel;
    ASSERT_TRUE(Read(skel, kttest::ReadFile(Fixture("asf_small11.asf"))));
    std::string path = dir / "take.asf.jpeg";
    ASSERT_TRUE(kttest::WriteFile(path, "old take"));
    KaWriteASFFile(skel, path.c_str());
    ASSERT_TRUE(KtIsError());
    // The newest message names the path as the caller gave it, and the loop below makes sure that
    // no message contains ".kt".
    EXPECT_EQ(kttest::Messages()[0], "Unable to write '" + path + "'.");
    for (const std::string& m : kttest::Messages()) EXPECT_EQ(m.find(".kt"), std::string::npos) << m;
    EXPECT_EQ(kttest::ReadFile(path), "old take");
    // ls -A lists hidden files too but leaves out "." and "..", so a count of 1 means that the old
    // file stands alone in the directory.
    EXPECT_EQ(system(("test $(ls -A '" + dir.path() + "' | wc -l) -eq 1").c_str()), 0);

    // A good write replaces it.
    KtGlobalStatus.clear();
    std::string plain = dir / "take.asf";
    ASSERT_TRUE(kttest::WriteFile(plain, "old take"));
    KaWriteASFFile(skel, plain.c_str());
    EXPECT_FALSE(KtGlobalStatus.isSet());
    EXPECT_EQ(kttest::ReadFile(plain), kSmallWritten);
}

TEST_F(KaASFWriterFile, AFolderThatIsNotThereIsRefused) {
    // An empty skeleton will do, since the folder is what decides here. The writer reports an
    // error, and no file appears at the path.
    KaASFSkeleton skel;
    std::string path = dir / "no/such/folder/out.asf";
    KaWriteASFFile(skel, path.c_str());
    EXPECT_TRUE(KtIsError());
    EXPECT_FALSE(kttest::FileExists(path));
}

}  // namespace
