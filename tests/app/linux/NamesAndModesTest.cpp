// Cases that need Linux's own means: names as bytes that are not UTF-8 (Windows
// keeps names in UTF-16) and folder modes met as another user.
#include "app/MainWindowFixture.h"
#include "app/VexeltoApplication.h"

#include "localization/SystemErrorText.h"
#include "support/VisibleText.h"

#include "common/AsNobody.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

// A folder given as bytes that are not UTF-8 (the command line): the fields
// show it with a replacement character, and while they are not edited the
// preview and the run reach that very folder, not the one its text names.
TEST_F(MainWindow, FolderGivenAsBytesIsPreviewedAndConvertedIntoItself)
{
    const std::string folder = dir.path().toStdString() + "/art\xff";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string png = folder + "/a.png";
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const QByteArray bytes = PngBytes(image);
    std::FILE* file = std::fopen(png.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), file);
    std::fclose(file);

    auto form = Open();
    form->openPaths({folder});
    WaitForPreview(*form);
    EXPECT_EQ(form->edtImgDir->currentText(), dir.file(QStringLiteral("art\uFFFD/")));
    EXPECT_EQ(form->laSample->text(), QStringLiteral("Sample: a.png"));
    QTest::mouseClick(form->bbConvert, Qt::LeftButton);
    EXPECT_EQ(WaitForRun(*form).written, 1);
    EXPECT_EQ(::access((folder + "/a.bmp").c_str(), F_OK), 0);
    EXPECT_NE(::access((dir.path().toStdString() + "/art\xEF\xBF\xBD").c_str(), F_OK), 0);

    // A file named the same way: its folder too.
    ASSERT_EQ(std::remove((folder + "/a.bmp").c_str()), 0);
    form->edtImgDir->setEditText(QString());
    form->openPaths({png});
    WaitForPreview(*form);
    EXPECT_EQ(form->edtImgFiles->currentText(), QStringLiteral("a.png"));
    QTest::mouseClick(form->bbConvert, Qt::LeftButton);
    EXPECT_EQ(WaitForRun(*form).written, 1);
    EXPECT_EQ(::access((folder + "/a.bmp").c_str(), F_OK), 0);
}

// A folder the user may not read is not a folder without images: the
// preview and the run say why, in the user's language.
TEST_F(MainWindow, AFolderTheUserMayNotReadSaysPermissionDenied)
{
    const QString locked = WritePngs("locked", {"a.png"});
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        ScopedLanguage inLanguage(language);
        const QString denied = SystemErrorText(EACCES);
        auto form = Open();
        ASSERT_EQ(::chmod(locked.toLocal8Bit().constData(), 0), 0);
        {
            const FileSystemAsNobody asNobody; // root reads anything
            if (::geteuid() == 0 && !asNobody.active())
                GTEST_SKIP() << "cannot meet the file system as nobody";
            StartRunOver(*form, locked);
            WaitForRun(*form);
            form->UpdatePreview();
            WaitForPreview(*form);
        }
        ::chmod(locked.toLocal8Bit().constData(), 0755);
        EXPECT_EQ(form->PaintBox->message(), Capitalized(FolderUnreadableReason(EACCES)));
        EXPECT_TRUE(form->PaintBox->message().endsWith(denied)) << form->PaintBox->message().toStdString();
        EXPECT_TRUE(form->laSample->text().isEmpty()) << form->laSample->text().toStdString();
        EXPECT_TRUE(form->laSample->toolTip().startsWith(locked.chopped(1) + ": "));
        EXPECT_NE(form->lblStatusHeader->text(), NoMatchingImagesText());
        EXPECT_EQ(DialogAnswers::lastShown().type, mtError);
        EXPECT_EQ(DialogAnswers::lastShown().text, FolderUnreadableText(locked.chopped(1), EACCES));
    }
}

// Files and folders on the command line are the bytes given: a name that is
// not UTF-8 is that very folder, not one named by its text.
TEST(PathArguments, AreTheBytesGivenForWhatExists)
{
    TempDir dir;
    const std::string folder = dir.path().toStdString() + "/art\xff";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    std::vector<std::string> args{"vexelto", "-lang:de", folder, dir.path().toStdString() + "/missing.png"};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    EXPECT_EQ(PathArguments(int(argv.size()), argv.data()), std::vector<std::string>{folder});
}
