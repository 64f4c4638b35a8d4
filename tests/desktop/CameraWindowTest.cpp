// The camera-position window: the camera file beside the program, the list of names, the
// Select and Delete buttons, and the interrupt and resume around it.
#include <orvek/animation/AnimationScene.h>
#include "animation/CameraControl.h"
#include "desktop/CameraForm.h"
#include "desktop/OrvekAnimationForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>

namespace orvek::testing {
namespace {

// Runs in a fresh current folder, where the camera file is looked for.
class CameraWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Kept before the change of folder, so that TearDown can go back. The folder is changed
        // before the form is made, so nothing the form does can touch a camera file elsewhere.
        previous = QDir::currentPath();
        QDir::setCurrent(folder.path());
        form = std::make_unique<TOrvekAnimationForm>(scene);
        // Both commands write to one string, so a test can check their order as well as their
        // number.
        form->SetRunCommands([this] { calls += "interrupt "; }, [this] { calls += "resume "; });
    }
    // The form goes first, while its folder is still current. The program then leaves the folder
    // before `folder` is destroyed and deletes it, which some platforms refuse for a current
    // folder.
    void TearDown() override {
        form.reset();
        QDir::setCurrent(previous);
    }
    static std::string CameraFile() {
        return CameraFileName(QCoreApplication::applicationFilePath().toStdString());
    }
    // Binary mode keeps \r\n and odd bytes as given. The stream is a temporary, so the file is
    // closed and complete when this returns.
    static void WriteCameraFile(const std::string& text) {
        std::ofstream(CameraFile(), std::ios::binary) << text;
    }
    TCameraForm* Open() {
        form->OpenCameraForm();
        return form->LastCameraForm();
    }
    // An item's rectangle is in the viewport's coordinates, so the click goes to the viewport and
    // not to the list itself.
    static void ClickEntry(TCameraForm* camera, int row) {
        QListWidget* list = camera->SelectListBox();
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    static QStringList Entries(TCameraForm* camera) {
        QStringList entries;
        for (int i = 0; i < camera->SelectListBox()->count(); ++i)
            entries << camera->SelectListBox()->item(i)->text();
        return entries;
    }

    QTemporaryDir folder;
    QString previous;
    Scene scene;
    std::unique_ptr<TOrvekAnimationForm> form;
    std::string calls;
};

TEST_F(CameraWindowTest, OpeningInterruptsAndCloseResumes) {
    form->show();
    TCameraForm* camera = Open();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(calls, "interrupt ");
    EXPECT_TRUE(camera->isVisible());
    EXPECT_EQ(camera->windowTitle(), "Camera Positioning");
    EXPECT_EQ(camera->size(), QSize(530, 238));
    EXPECT_EQ(camera->SaveButton()->toolTip(), "Save current cameraposition");
    EXPECT_EQ(camera->SelectButton()->toolTip(), "Select cameraposition");
    QTest::mouseClick(camera->CloseButton(), Qt::LeftButton);
    EXPECT_EQ(calls, "interrupt resume ");
    EXPECT_FALSE(camera->isVisible());
    // A new window at every click.
    EXPECT_NE(Open(), camera);
    EXPECT_EQ(calls, "interrupt resume interrupt ");
}

// A missing file is no error: the window opens, and saving remains possible.
TEST_F(CameraWindowTest, WithoutACameraFileTheListIsEmptyAndSelectStaysOff) {
    TCameraForm* camera = Open();
    EXPECT_EQ(camera->SelectListBox()->count(), 0);
    EXPECT_FALSE(camera->SelectButton()->isEnabled());
    EXPECT_FALSE(camera->DeleteButton()->isEnabled());
    EXPECT_TRUE(camera->SaveButton()->isEnabled());
}

// The name is the text before ":::", so a line without it gives an empty entry but keeps its row.
// Blanks are not trimmed, the \r of the last line is dropped, and the final line end adds no fifth
// entry. Rows and Lines() thus stay in step.
TEST_F(CameraWindowTest, ListsTheNamesBeforeTheSeparatorAndKeepsWholeLines) {
    WriteCameraFile("front:::1 2 3\nno separator\n  :::blank name\ntop:::0 5 0\r\n");
    TCameraForm* camera = Open();
    EXPECT_EQ(Entries(camera), (QStringList{"front", "", "  ", "top"}));
    EXPECT_EQ(camera->Lines(),
              (std::vector<std::string>{"front:::1 2 3", "no separator", "  :::blank name", "top:::0 5 0"}));
    EXPECT_FALSE(camera->SelectButton()->isEnabled());
}

TEST_F(CameraWindowTest, ClickingANamedEntryEnablesSelectAndDelete) {
    WriteCameraFile("front:::1 2 3\nno separator\n  :::blank name\n");
    TCameraForm* camera = Open();
    camera->show();
    // The unnamed rows are clicked first: once row 0 has enabled the buttons they stay enabled,
    // and these checks would prove nothing.
    ClickEntry(camera, 1); // empty
    ClickEntry(camera, 2); // blanks only
    EXPECT_FALSE(camera->SelectButton()->isEnabled());
    EXPECT_FALSE(camera->DeleteButton()->isEnabled());
    ClickEntry(camera, 0);
    EXPECT_TRUE(camera->SelectButton()->isEnabled());
    EXPECT_TRUE(camera->DeleteButton()->isEnabled());
    ClickEntry(camera, 1); // they are not disabled again
    EXPECT_TRUE(camera->SelectButton()->isEnabled());
    // Select reads the entry and changes nothing.
    const Point3D before = form->GetCameraPosition();
    QTest::mouseClick(camera->SelectButton(), Qt::LeftButton);
    EXPECT_EQ(form->GetCameraPosition().Z, before.Z);
    EXPECT_EQ(camera->SelectListBox()->count(), 3);
}

TEST_F(CameraWindowTest, MalformedCameraFilesDoNotStopTheWindow) {
    // The length 14 is given because the first byte is zero and would otherwise end the string at
    // once. The file has four lines: bytes with a separator, a bare separator, an empty line, and
    // 100000 letters without a separator, whose entry is therefore empty.
    WriteCameraFile(std::string("\0\xff\xfe:::\x01\x02\n:::\n\n", 14) + std::string(100000, 'x'));
    TCameraForm* camera = Open();
    EXPECT_EQ(camera->SelectListBox()->count(), 4);
    EXPECT_EQ(camera->SelectListBox()->item(3)->text(), "");
    // The file has to go first, since a folder cannot be made under a name in use. Opening the
    // window on that folder then counts as having no entries.
    std::remove(CameraFile().c_str());
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(CameraFile()))); // a folder of that name
    EXPECT_EQ(Open()->SelectListBox()->count(), 0);
}

} // namespace
} // namespace orvek::testing
