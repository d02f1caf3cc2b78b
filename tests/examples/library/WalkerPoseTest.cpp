// The library example examples/library/walker_pose, run as a user runs it:
// where it says the left knee stands at frame 10 of examples/walker.amc is
// where the skeleton examples/walker.asf puts it, worked here from the two
// files' text by the skeleton conventions, without the library.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/KtRunTool.h"

namespace {

const double kDegree = 3.14159265358979323846 / 180.0;

struct Mat3 {
    double m[3][3];
};
struct Vec3 {
    double v[3];
};

// Row vectors: p' = p·M. A positive angle turns right-handedly, x towards
// y about z, y towards z about x, z towards x about y.
Mat3 Turn(int axis, double degrees) {
    const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    Mat3 r{};
    r.m[axis][axis] = 1.0;
    r.m[a][a] = c;
    r.m[a][b] = s;
    r.m[b][a] = -s;
    r.m[b][b] = c;
    return r;
}

Mat3 Times(const Mat3& x, const Mat3& y) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r.m[i][j] += x.m[i][k] * y.m[k][j];
    return r;
}

Mat3 Transposed(const Mat3& x) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = x.m[j][i];
    return r;
}

Vec3 Times(const Vec3& p, const Mat3& x) {
    Vec3 r{};
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) r.v[j] += p.v[k] * x.m[k][j];
    return r;
}

// Turns about x, then y, then z (the order "xyz" of an axis, and of the
// dofs rx ry rz): the first acts first on a point.
Mat3 TurnsXYZ(const double degrees[3]) {
    return Times(Times(Turn(0, degrees[0]), Turn(1, degrees[1])), Turn(2, degrees[2]));
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The numbers after the first word of a line.
std::vector<double> Numbers(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    std::vector<double> numbers;
    for (double x; in >> x;) numbers.push_back(x);
    return numbers;
}

// The numbers of the line that starts with `key` (after blanks) from line
// `from` on.
std::vector<double> Field(const std::vector<std::string>& lines, size_t from, const std::string& key) {
    for (size_t i = from; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::string word;
        if (in >> word && word == key) return Numbers(lines[i]);
    }
    ADD_FAILURE() << "no line " << key;
    return {};
}

// The knee is where the shin starts: the end of the thigh (lfemur). In the
// skeleton (ASF 1.10) a bone's direction is given in the world at rest and
// its length in file units, here 0.45 to the inch (":units length 0.45");
// its axis (angles in degrees in the order written, "xyz") gives the
// bone's own axes at rest, and its dofs (rx ry rz) turn the bone about
// those axes in the order listed. So the thigh's end, relative to the hip,
// is direction·length taken into the thigh's axes (C transposed), turned by
// the dofs, and taken back out (C). The thigh hangs from the root, which
// stands at its position 0 0 0, unturned (orientation 0 0 0): the root's
// dofs (tx ty tz rx ry rz) turn everything about x, then y, then z, and
// then move it by the translation. The take (AMC) gives lengths in
// "in*2.22222" (each unit 2.22222 inches) and angles in degrees; a sample
// is its number's line and one line per node.
Vec3 KneeAtFrame(int frame) {
    const std::vector<std::string> asf = Lines(KT_EXAMPLES_DIR "/walker.asf");
    size_t femur = 0;
    while (femur < asf.size() && asf[femur].find("name lfemur") == std::string::npos) ++femur;
    EXPECT_LT(femur, asf.size());
    const std::vector<double> direction = Field(asf, femur, "direction");
    const std::vector<double> length = Field(asf, femur, "length");
    const std::vector<double> axis = Field(asf, femur, "axis");

    const std::vector<std::string> amc = Lines(KT_EXAMPLES_DIR "/walker.amc");
    size_t sample = 0;
    while (sample < amc.size() && amc[sample].rfind(std::to_string(frame) + " ", 0) != 0) ++sample;
    EXPECT_LT(sample, amc.size());
    const std::vector<double> root = Field(amc, sample, "root");
    const std::vector<double> thigh = Field(amc, sample, "lfemur");
    if (direction.size() != 3 || length.size() != 1 || axis.size() != 3 || root.size() != 6 ||
        thigh.size() != 3)
        return Vec3{};

    const Vec3 rest{
        {direction[0] * length[0] / 0.45, direction[1] * length[0] / 0.45, direction[2] * length[0] / 0.45}};
    const Mat3 axes = TurnsXYZ(axis.data());
    const Mat3 moved = Times(Times(Transposed(axes), TurnsXYZ(thigh.data())), axes);
    const Vec3 knee = Times(Times(rest, moved), TurnsXYZ(root.data() + 3));
    return Vec3{
        {knee.v[0] + root[0] * 2.22222, knee.v[1] + root[1] * 2.22222, knee.v[2] + root[2] * 2.22222}};
}

TEST(WalkerPose, PrintsWhereTheKneeStands) {
    const Vec3 knee = KneeAtFrame(10);
    // Worked by hand as well: (3.97, 24.14, 12.91).
    EXPECT_NEAR(knee.v[0], 3.97, 0.01);
    EXPECT_NEAR(knee.v[1], 24.14, 0.01);
    EXPECT_NEAR(knee.v[2], 12.91, 0.01);

    const KtToolResult run =
        KtRunProgram(KT_WALKER_POSE, {KT_EXAMPLES_DIR "/walker.amc", KT_EXAMPLES_DIR "/walker.asf"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<std::string> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 7u) << run.out;
    EXPECT_EQ(lines[0], "take: 20 frames of 17 variables");
    EXPECT_EQ(lines[1], "model: 6 bodies");
    EXPECT_EQ(lines[2], "ltibia at frame 10, world matrix (row vectors):");
    std::istringstream row(lines[6]);
    double shown[4] = {0, 0, 0, 0};
    row >> shown[0] >> shown[1] >> shown[2] >> shown[3];
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(shown[i], knee.v[i], 0.01) << "coordinate " << i;
    EXPECT_EQ(shown[3], 1.0);
}

TEST(WalkerPose, WrongArgumentsAndUnreadableFiles) {
    const KtToolResult usage = KtRunProgram(KT_WALKER_POSE, {KT_EXAMPLES_DIR "/walker.amc"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(usage.err, "usage: walker_pose <take.amc> <skeleton.asf>\n");

    const KtToolResult missing =
        KtRunProgram(KT_WALKER_POSE, {KT_EXAMPLES_DIR "/walker.amc", KT_EXAMPLES_DIR "/no-such.asf"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("Unable to read the skeleton."), std::string::npos) << missing.err;
}

}  // namespace
