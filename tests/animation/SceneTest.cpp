// The animation scene's frame rules (what is prepared, drawn and in which order) and the
// rules behind the animation window's controls: speed slider, camera keys, camera file.
#include <orvek/animation/AnimationScene.h>
#include "animation/CameraControl.h"

#include "../support/ChildWithinMemory.h"
#include "../support/LateFifoWriter.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace orvek::testing {
namespace {

// A square of 0.2 facing the camera at depth -2 around the given point.
void AddSquare(TPolygonSet& set, float x = 0.0f, float y = 0.0f) {
    // The corners run counter-clockwise as seen by a camera looking along -z. At depth 2 the
    // square reaches 770 x 0.1 / 2 = 38.5 pixels out from its middle, so a check at the middle has
    // room for a pixel of rounding.
    set.AddQuad({x - 0.1f, y - 0.1f, -2.0f}, {x + 0.1f, y - 0.1f, -2.0f}, {x + 0.1f, y + 0.1f, -2.0f},
                {x - 0.1f, y + 0.1f, -2.0f}, RGBColour(255, 255, 255));
}

class SceneTest : public ::testing::Test {
protected:
    // With a width of 400 the centre column is 200, so a square moved half a unit sideways at
    // depth 2, about 192 pixels, still has its middle inside the frame on either side.
    SceneTest() { view.Resize(400, 200); }
    std::uint16_t Centre() const { return view.Frame().GetPixel(view.CentreX(), view.CentreY()); }
    std::uint16_t At(int dx) const { return view.Frame().GetPixel(view.CentreX() + dx, view.CentreY()); }
    TGMP view;
    Scene scene;
};

TEST_F(SceneTest, StaticSetsAreDrawnGrayAndPreparedInTheirOwnMode) {
    StaticEntry& entry = scene.AddStatic(rmSolid);
    AddSquare(entry.Set);
    // An outline would leave the middle of the square black, so a gray centre shows that the
    // entry's own mode was used and not this one.
    view.RenderMode = rmWireframe;
    scene.Refresh(view, false);
    EXPECT_EQ(Centre(), ToPixelColour(StaticEntry::Gray));
    EXPECT_FALSE(entry.Changed);
    EXPECT_EQ(scene.DrawnCount(), 1u);
}

TEST_F(SceneTest, OnlyChangedEntriesArePreparedUnlessAllAreRefreshed) {
    StaticEntry& entry = scene.AddStatic(rmSolid);
    AddSquare(entry.Set);
    scene.Refresh(view, false);
    // One unit at depth 2 is 770 x 1 / 2 = 385 pixels, more than the 200 columns left of the
    // centre, so once prepared anew the square is out of the frame altogether.
    view.CameraPosition = Point3D{1.0f, 0.0f, 0.0f}; // the square now lies to the left
    scene.Refresh(view, false);
    EXPECT_EQ(Centre(), ToPixelColour(StaticEntry::Gray)); // still drawn as prepared before
    scene.Refresh(view, true);
    EXPECT_EQ(Centre(), ToPixelColour(0));
    entry.Set.Position = Point3D{1.0f, 0.0f, 0.0f};
    // With false, Refresh goes by this flag, so the new position needs it to take effect. The
    // position of 1 cancels the camera's 1 and brings the square back to the centre.
    entry.Changed = true;
    scene.Refresh(view, false);
    EXPECT_EQ(Centre(), ToPixelColour(StaticEntry::Gray));
}

TEST_F(SceneTest, MovingObjectsAndAttachedObjectsFollowMoveTo) {
    MovingObject& object = scene.AddMoving();
    AddSquare(object.AddPart(RGBColour(255, 0, 0), rmSolid).Set);
    // The point is an offset from the carrying object, not a place in the scene: at first blue
    // stands at 0 + 0.5, and after the move below at -0.5 + 0.5 = 0, the centre.
    AttachedObject& attached = object.Attach(Point3D{0.5f, 0.0f, 0.0f});
    AddSquare(attached.AddPart(RGBColour(0, 0, 255), rmSolid).Set);
    scene.Refresh(view, false);
    // 192.5 goes to the even neighbour 192.
    const int offset = RoundEven(770 * 0.5 / 2); // half a unit at depth 2
    EXPECT_EQ(Centre(), ToPixelColour(RGBColour(255, 0, 0)));
    EXPECT_EQ(At(offset), ToPixelColour(RGBColour(0, 0, 255)));
    EXPECT_FALSE(object.Moved);
    EXPECT_FALSE(attached.Moved);

    object.MoveTo(Point3D{-0.5f, 0.0f, 0.0f});
    scene.Refresh(view, false);
    EXPECT_EQ(At(-offset), ToPixelColour(RGBColour(255, 0, 0)));
    EXPECT_EQ(Centre(), ToPixelColour(RGBColour(0, 0, 255)));
    EXPECT_EQ(scene.DrawnCount(), 2u);
}

// All the squares cover the same place at depth -2, so the depth test alone cannot separate them;
// the order static, moving, attached decides.
TEST_F(SceneTest, ALaterEntryWinsAtEqualDepth) {
    AddSquare(scene.AddStatic(rmSolid).Set);
    MovingObject& object = scene.AddMoving();
    AddSquare(object.AddPart(RGBColour(255, 0, 0), rmSolid).Set);
    scene.Refresh(view, false);
    EXPECT_EQ(Centre(), ToPixelColour(RGBColour(255, 0, 0)));
    AddSquare(object.Attach(Point3D{}).AddPart(RGBColour(0, 0, 255), rmSolid).Set);
    scene.Refresh(view, true);
    EXPECT_EQ(Centre(), ToPixelColour(RGBColour(0, 0, 255)));
    // Refresh leaves the view in solid mode, the mode of all the entries here.
    EXPECT_EQ(view.RenderMode, rmSolid);
}

// The object moves while hidden and the refresh clears its Moved flag, so that flag can no longer
// ask for preparation. Showing it must do so by itself, or the square would be missing from its
// new place.
TEST_F(SceneTest, HiddenObjectsAreNotDrawnAndArePreparedAnewWhenShown) {
    MovingObject& object = scene.AddMoving();
    AddSquare(object.AddPart(RGBColour(255, 0, 0), rmSolidShade).Set);
    object.SetVisible(false);
    object.MoveTo(Point3D{0.5f, 0.0f, 0.0f});
    scene.Refresh(view, false);
    EXPECT_EQ(scene.DrawnCount(), 0u);
    EXPECT_FALSE(object.Moved); // cleared although hidden
    object.SetVisible(true);
    scene.Refresh(view, false);
    EXPECT_EQ(Centre(), ToPixelColour(0));
    // The shaded mode mixes light into the red, so this asks only for something other than the
    // black background.
    EXPECT_NE(At(RoundEven(770 * 0.5 / 2)), ToPixelColour(0));
}

struct KeyCase {
    const char* name;
    CameraKey key;
    CameraModifiers modifiers;
    Point3D position; // from (0, 1, 10)
    Point3D angles;   // from (0, 0, 0)
    // The expected result of StepCamera, true when the key turned the camera instead of moving it.
    bool anglesSet;
    // GoogleTest finds this function by the argument's type and prints the case's name in place of
    // its raw bytes.
    friend void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }
};

class CameraKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CameraKeyTest, OneStepMovesOrTurnsTheCamera) {
    const KeyCase& c = GetParam();
    Point3D position{0.0f, 1.0f, 10.0f};
    Point3D angles;
    EXPECT_EQ(StepCamera(c.key, c.modifiers, position, angles), c.anglesSet);
    // Steps of 0.2 have no exact float value, so the comparison allows the few last-place units of
    // EXPECT_FLOAT_EQ.
    EXPECT_FLOAT_EQ(position.X, c.position.X);
    EXPECT_FLOAT_EQ(position.Y, c.position.Y);
    EXPECT_FLOAT_EQ(position.Z, c.position.Z);
    EXPECT_FLOAT_EQ(angles.X, c.angles.X);
    EXPECT_FLOAT_EQ(angles.Y, c.angles.Y);
    EXPECT_FLOAT_EQ(angles.Z, 0.0f);
}

// The flags stand in the order Shift, Ctrl, Alt.
constexpr CameraModifiers None{}, Shift{true, false, false}, Ctrl{false, true, false},
    Alt{false, false, true}, CtrlAlt{false, true, true}, ShiftAlt{true, false, true},
    ShiftCtrl{true, true, false};

// A step is 0.2, and Shift makes it ten times as long: Shift+Ctrl+Up rises from 1 to 1 + 2 = 3.
// Ctrl goes before Alt, so Ctrl+Alt+Up rises and does not turn, and Ctrl with a sideways key does
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, CameraKeyTest,
    ::testing::Values(KeyCase{"Left", CameraKey::Left, None, {-0.2f, 1, 10}, {}, false},
                      KeyCase{"Right", CameraKey::Right, None, {0.2f, 1, 10}, {}, false},
                      KeyCase{"UpGoesForward", CameraKey::Up, None, {0, 1, 9.8f}, {}, false},
                      KeyCase{"Down", CameraKey::Down, None, {0, 1, 10.2f}, {}, false},
                      KeyCase{"ShiftLeftTenSteps", CameraKey::Left, Shift, {-2.0f, 1, 10}, {}, false},
                      KeyCase{"CtrlUpRises", CameraKey::Up, Ctrl, {0, 1.2f, 10}, {}, false},
                      KeyCase{"CtrlDown", CameraKey::Down, Ctrl, {0, 0.8f, 10}, {}, false},
                      KeyCase{"ShiftCtrlUp", CameraKey::Up, ShiftCtrl, {0, 3.0f, 10}, {}, false},
                      KeyCase{"CtrlLeftNothing", CameraKey::Left, Ctrl, {0, 1, 10}, {}, false},
                      KeyCase{"CtrlAltRightNothing", CameraKey::Right, CtrlAlt, {0, 1, 10}, {}, false},
                      KeyCase{"CtrlAltUpRises", CameraKey::Up, CtrlAlt, {0, 1.2f, 10}, {}, false},
                      KeyCase{"AltUpTurnsDown", CameraKey::Up, Alt, {0, 1, 10}, {-0.2f, 0, 0}, true},
                      KeyCase{"AltDown", CameraKey::Down, Alt, {0, 1, 10}, {0.2f, 0, 0}, true},
                      KeyCase{"AltLeft", CameraKey::Left, Alt, {0, 1, 10}, {0, 0.2f, 0}, true},
                      KeyCase{"ShiftAltRight", CameraKey::Right, ShiftAlt, {0, 1, 10}, {0, -2.0f, 0}, true}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST(CameraFile, NameIsTheProgramsNameWithoutFolderAndExtension) {
    struct Case {
        const char* program;
        const char* file;
    };
    // Both kinds of slash end a folder, and only the last extension goes. The dot in the folder
    // a.b must not be taken for the start of one, and an empty name still gives the bare
    // extension.
    for (const Case& c : {Case{"/opt/orvek/bin/halvo", "halvo.cam"}, Case{"/home/a.b/Model.EXE", "Model.cam"},
                          Case{"halvo.tar.gz", "halvo.tar.cam"}, Case{"C:\\Models\\Halvo.exe", "Halvo.cam"},
                          Case{"", ".cam"}}) {
        EXPECT_EQ(CameraFileName(c.program), c.file) << c.program;
    }
}

class CameraFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& text) {
        // Binary mode keeps carriage returns and zero bytes as given. The unnamed stream is
        // destroyed at the end of the statement, which closes the file before its path is handed
        // to a reader.
        std::ofstream(path_, std::ios::binary) << text;
        return path_;
    }
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_ = ::testing::TempDir() + "orvek-camera-test.cam";
};

TEST_F(CameraFileTest, NamesAreTheTextBeforeTheFirstSeparator) {
    // The text covers a line without separator, an empty line, a name of blanks, a second
    // separator, a CR LF ending and a last line without a line end.
    const CameraFile file =
        ReadCameraFile(Write("front:::1 2 3\nno separator\n\n  :::x\na:::b:::c\r\nlast:::"));
    // Names and Lines run in parallel: a line without a separator still takes an empty name, so an
    // index found in one fits the other.
    const std::vector<std::string> names{"front", "", "", "  ", "a", "last"};
    const std::vector<std::string> lines{"front:::1 2 3", "no separator", "",
                                         "  :::x",        "a:::b:::c",    "last:::"};
    EXPECT_EQ(file.Names, names);
    EXPECT_EQ(file.Lines, lines);
}

// A wrong file gives no lines and says why, at once and within the bound: a pipe without a
// writer is not waited for, a device that never ends is not read.
TEST_F(CameraFileTest, MissingOrUnreadableFilesGiveNoLines) {
    const std::string fifo = ::testing::TempDir() + "orvek-camera-test.fifo";
    // A pipe left behind by an aborted run would make mkfifo fail.
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = Write("front:::1 2 3\n");
    // One byte over the limit is the smallest size to be refused. The file still begins with a
    // valid line, so a result of no lines shows that nothing of it was taken.
    std::filesystem::resize_file(big, CameraFileLimit + 1);
    struct FileCase {
        std::string path;
        std::string error;
    };
    const std::vector<FileCase> cases = {
        {::testing::TempDir() + "no-such-orvek.cam", "No such file or directory"},
        {::testing::TempDir(), "Is a directory"},
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {big, "larger than 1 MiB, not a camera file"},
    };
    for (const FileCase& c : cases) {
        const LateFifoWriter unblock(fifo);
        const std::string result = RunInChildWithinMemory([&] {
            const CameraFile file = ReadCameraFile(c.path);
            // The child hands back one string, so the message and both counts are checked
            // together; 0 means that Lines and Names are both empty.
            return file.Error + ", " + std::to_string(file.Lines.size() + file.Names.size()) + " lines";
        });
        EXPECT_EQ(result, c.error + ", 0 lines") << c.path;
    }
    std::remove(fifo.c_str());
    EXPECT_TRUE(ReadCameraFile(Write("")).Lines.empty());
    // The length 7 is needed because the text begins with a zero byte, at which a plain C string
    // would end: two bytes of name, three of separator, one of value and the line end.
    const CameraFile binary = ReadCameraFile(Write(std::string("\0\xff:::\x01\n", 7)));
    // Stops the test here if there is no name, since the next line reads the first one.
    ASSERT_EQ(binary.Names.size(), 1u);
    EXPECT_EQ(binary.Names[0], std::string("\0\xff", 2));
}

} // namespace
} // namespace orvek::testing
