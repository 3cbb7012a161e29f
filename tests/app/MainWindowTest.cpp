/*
 * Drives the main window as a user would. Each test opens a TMainForm with its own settings file,
 * home folder and queued dialog answers. It clicks and types through QTest, then checks the
 * fields, the preview, the status lines, the settings file and the BMP files written. Open returns
 * only after the first preview, and runs are awaited with WaitForRun or WaitUntilConverting, so
 * the checks see a settled window. Chooser answers are used in the order the dialogs open, which
 * is why each test queues them just before the clicks that use them.
 */
#include "MainWindowFixture.h"

#include "gui/DialogDriver.h"
#include "localization/SystemErrorText.h"
#include "support/VisibleText.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <cerrno>

TEST_F(MainWindow, FirstStartShowsTheDesignedDefaults)
{
    auto form = Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Vexelto"));
    EXPECT_GE(form->width(), TMainForm::DesignedClientSize.width());
    EXPECT_GE(form->height(), TMainForm::DesignedClientSize.height());
    EXPECT_TRUE(form->rb24Bit->isChecked());
    // PixelFormat pairs with the depth buttons: 6 with rb24Bit here, 7 with rb32Bit and 3 with
    // rb8Bit in the tests below.
    EXPECT_EQ(form->PixelFormat, 6);
    EXPECT_EQ(form->paImage->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
    for (const QComboBox* box : {form->edtImgDir, form->edtImgFiles, form->edtBmpDir}) {
        EXPECT_TRUE(box->currentText().isEmpty()) << box->objectName().toStdString();
        EXPECT_EQ(box->maxVisibleItems(), 8);
    }
    // With empty fields no PNG matches, so the sample label says so and no image is loaded.
    EXPECT_EQ(form->laSample->text(), QStringLiteral("No matching image found!"));
    EXPECT_TRUE(form->FImage.isNull());
}

TEST_F(MainWindow, SettingsAreWrittenOnCloseAndReadBack)
{
    // The folder ends in the system's separator, as the window shows it, so it can be compared
    // with the fields directly.
    const QString folder = WritePngs("art", {"a.png"});
    QSize size;
    {
        auto form = Open();
        form->edtImgDir->setEditText(folder);
        // Answers are used in dialog order: the folder goes to the PNG folder chooser, then the
        // colour goes to the background button.
        DialogAnswers::setNextAnswers({folder, QColor(0x10, 0x20, 0x30)});
        QTest::mouseClick(form->btnImgDir, Qt::LeftButton);
        QTest::mouseClick(form->bbBgColor, Qt::LeftButton);
        QTest::mouseClick(form->rb32Bit, Qt::LeftButton);
        form->resize(form->width() + 40, form->height() + 30);
        form->move(120, 90);
        size = form->size();
        // With no run going, close succeeds and writes the settings read below.
        EXPECT_TRUE(form->close());
    }
    const TIniFile ini(IniOf());
    EXPECT_EQ(ini.ReadInteger("Config", "PixelFormat", 0), 7);
    // The colour 0x10, 0x20, 0x30 is stored with red in the low byte: 0x30 << 16 | 0x20 << 8 |
    // 0x10 = 0x302010.
    EXPECT_EQ(ini.ReadInteger("Config", "BackgroundColor", 0), 0x302010); // 0x00BBGGRR
    // The client area's size, and where the window stood.
    EXPECT_EQ(ini.ReadInteger("Config", "Left", 0), 120);
    EXPECT_EQ(ini.ReadInteger("Config", "Top", 0), 90);
    // Width and Height equal size() taken before closing, so reopening restores that size.
    EXPECT_EQ(ini.ReadInteger("Config", "Width", 0), size.width());
    EXPECT_EQ(ini.ReadInteger("Config", "Height", 0), size.height());

    auto again = Open();
    EXPECT_EQ(again->pos(), QPoint(120, 90));
    EXPECT_EQ(again->size(), size);
    EXPECT_TRUE(again->rb32Bit->isChecked());
    EXPECT_EQ(again->paImage->palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(again->edtImgDir->currentText(), folder);
    // The BMP field was never typed in: choosing the PNG folder filled it, and that value survives
    // the restart.
    EXPECT_EQ(again->edtBmpDir->currentText(), folder);
    EXPECT_EQ(again->edtImgFiles->currentText(), QStringLiteral("*.png"));
    EXPECT_EQ(again->laSample->text(), QStringLiteral("Sample: a.png"));
}

TEST_F(MainWindow, StoredValuesOutsideTheirRangeGiveTheDefaults)
{
    const QString ini = IniOf();
    // No monitor reaches (5000, 5000): the window is brought back onto one.
    const FixedMonitorSource monitors({{QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 740)}});
    ScopedMonitorSource useMonitors(monitors);
    // Every value is out of range: width and height below the designed size, PixelFormat 9, which
    // no depth button stands for, and a negative colour. Each falls back to its default.
    WriteConfig(ini, {{"Left", "5000"}, {"Top", "5000"}, {"Width", "50"}, {"Height", "20"},
                      {"PixelFormat", "9"}, {"BackgroundColor", "-5"}});
    auto form = Open();
    EXPECT_EQ(form->PixelFormat, 6);
    EXPECT_TRUE(form->rb24Bit->isChecked());
    EXPECT_EQ(form->paImage->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
    EXPECT_LT(form->pos().x(), 1024);
    EXPECT_LT(form->pos().y(), 768);
    EXPECT_GE(form->width(), TMainForm::DesignedClientSize.width());
    EXPECT_GE(form->height(), TMainForm::DesignedClientSize.height());

    // In range, the values are taken: 3 checks the 8-bit button, and 255 is 0x0000FF, which is red
    // in the 0x00BBGGRR layout.
    WriteConfig(ini, {{"PixelFormat", "3"}, {"BackgroundColor", "255"}});
    auto eightBit = Open();
    EXPECT_TRUE(eightBit->rb8Bit->isChecked());
    EXPECT_EQ(eightBit->paImage->palette().color(QPalette::Window), QColor(Qt::red));
}

TEST_F(MainWindow, StoredEightBitFormatWritesEightBitFiles)
{
    const QString folder = WritePngs("art", {"a.png", "b.png"});
    WriteConfig(IniOf(), {{"PixelFormat", "3"}});
    auto form = Open();
    StartRunOver(*form, folder);
    const RunCounts counts = WaitForRun(*form);
    EXPECT_EQ(counts.written, 2);
    // BitCount reads the two little-endian bytes at offset 28 of the BMP header, which hold the
    // bits per pixel.
    EXPECT_EQ(BitCount(folder + "a.bmp"), 8);
    EXPECT_EQ(BitCount(folder + "b.bmp"), 8);
}

TEST_F(MainWindow, ChoosingThePngFolderSetsTheBmpFolderUnlessItHoldsSubDir)
{
    const QString folder = WritePngs("art", {"a.png"});
    // What the BMP and mask fields hold before the folder is chosen, and what they must hold
    // after.
    struct Case {
        const char* bmpBefore;
        const char* masksBefore;
        QString bmpAfter;
        const char* masksAfter;
    };
    // An empty BMP field takes the folder, and an empty mask becomes *.png. Another BMP folder is
    // replaced while a typed mask stays. A BMP folder holding %SubDir% is kept as it is.
    const Case cases[] = {
        {"", "", folder, "*.png"},
        {"/elsewhere/", "x*.png", folder, "x*.png"},
        {"/out/%SubDir%", "*.png", "/out/%SubDir%", "*.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bmpBefore);
        auto form = Open();
        form->edtBmpDir->setEditText(c.bmpBefore);
        form->edtImgFiles->setEditText(c.masksBefore);
        DialogAnswers::setNextAnswer(folder);
        QTest::mouseClick(form->btnImgDir, Qt::LeftButton);
        // Choosing the folder starts a new preview, which is awaited before the fields are read.
        WaitForPreview(*form);
        EXPECT_EQ(DialogAnswers::lastShown().kind, QStringLiteral("directory"));
        EXPECT_EQ(DialogAnswers::lastShown().title, QStringLiteral("Folder with PNG images"));
        EXPECT_EQ(form->edtImgDir->currentText(), folder);
        EXPECT_EQ(form->edtBmpDir->currentText(), c.bmpAfter);
        EXPECT_EQ(form->edtImgFiles->currentText(), QString::fromLatin1(c.masksAfter));
        // The PNG folder history then holds just that folder.
        EXPECT_EQ(Items(form->edtImgDir), QStringList{folder});
    }
}

// However the PNG folder is given, the run writes where the BMP field then
// says: into the folder itself, or below the one "%SubDir%" stands in.
TEST_F(MainWindow, TheBmpFilesGoWhereThePngFolderLeadsHoweverItIsGiven)
{
    const QString dozen = WritePngs("dozen", {"d01.png"});
    const QString sixty = WritePngs("sixty", {"p01.png", "p02.png"});
    const QString out = dir.mkdir("out");
    // These are the four ways a user can set the PNG folder; each is run with and without %SubDir%
    // in the BMP field.
    enum class Given { TypedAndEnter, TypedAndTab, FromTheHistory, ByTheFolderButton };
    const std::pair<Given, const char*> ways[] = {{Given::TypedAndEnter, "typed and Enter"},
                                                  {Given::TypedAndTab, "typed and Tab"},
                                                  {Given::FromTheHistory, "from the history"},
                                                  {Given::ByTheFolderButton, "by the folder button"}};
    for (const auto& [given, way] : ways) {
        for (const bool subDir : {false, true}) {
            SCOPED_TRACE(std::string(way) + (subDir ? ", %SubDir%" : ""));
            auto form = Open();
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
            // Both folders chosen before, dozen last: the BMP field says dozen.
            for (const QString& folder : {sixty, dozen}) {
                DialogAnswers::setNextAnswer(folder);
                QTest::mouseClick(form->btnImgDir, Qt::LeftButton);
            }
            if (subDir)
                form->edtBmpDir->setEditText(out + "/%SubDir%");
            QLineEdit* typed = form->edtImgDir->lineEdit();
            switch (given) {
            case Given::TypedAndEnter:
            case Given::TypedAndTab:
                typed->setFocus();
                // The typed text replaces the whole field: everything is selected, sixty's path is
                // typed, and Enter or Tab ends it.
                typed->selectAll();
                QTest::keyClicks(typed, sixty);
                QTest::keyClick(typed, given == Given::TypedAndEnter ? Qt::Key_Return : Qt::Key_Tab);
                break;
            case Given::FromTheHistory:
                // Emitting activated with sixty's index acts as picking it from the drop-down
                // list.
                emit form->edtImgDir->activated(form->edtImgDir->findText(sixty));
                break;
            case Given::ByTheFolderButton:
                DialogAnswers::setNextAnswer(sixty);
                QTest::mouseClick(form->btnImgDir, Qt::LeftButton);
                break;
            }
            WaitForPreview(*form);
            EXPECT_EQ(form->laSample->text(), QStringLiteral("Sample: p01.png"));
            // With %SubDir%, the BMP folder is out plus the PNG folder's last name, sixty; without
            // it, the files go beside the PNGs.
            const QString target = subDir ? out + "/sixty/" : sixty;
            if (subDir)
                DialogAnswers::setNextAnswer(mrYes); // out/sixty is made
            QTest::mouseClick(form->bbConvert, Qt::LeftButton);
            EXPECT_EQ(WaitForRun(*form).written, 2);
            // No queued answer is left: exactly the expected dialogs were shown, with the Yes used
            // only when the folder had to be made.
            EXPECT_EQ(DialogAnswers::pendingAnswers(), 0);
            EXPECT_EQ(QDir(target).entryList({"*.bmp"}), (QStringList{"p01.bmp", "p02.bmp"}));
            // Nothing went to dozen, the folder the BMP field named before sixty was given.
            EXPECT_TRUE(QDir(dozen).entryList({"*.bmp"}).isEmpty());
            // The written files and out are removed, so the next round starts from the same
            // folders.
            for (const char* bmp : {"p01.bmp", "p02.bmp"})
                QFile::remove(target + bmp);
            QDir(out).removeRecursively();
            QDir().mkpath(out);
        }
    }
}

TEST_F(MainWindow, CancelledChoosersChangeNothing)
{
    auto form = Open();
    form->edtImgDir->setEditText("/typed");
    // These are cancels in click order: an empty answer for each folder chooser and an empty list
    // for the file chooser.
    DialogAnswers::setNextAnswers({QVariant(), QStringList(), QVariant()});
    QTest::mouseClick(form->btnImgDir, Qt::LeftButton);
    QTest::mouseClick(form->btnImgFiles, Qt::LeftButton);
    QTest::mouseClick(form->btnBmpDir, Qt::LeftButton);
    EXPECT_EQ(form->edtImgDir->currentText(), QStringLiteral("/typed"));
    EXPECT_TRUE(form->edtBmpDir->currentText().isEmpty());
    // A cancelled chooser adds nothing to the history.
    EXPECT_EQ(form->edtImgDir->count(), 0);
    // The BMP chooser starts at the PNG folder when its own field is empty.
    EXPECT_EQ(DialogAnswers::lastShown().text, QStringLiteral("/typed"));
    EXPECT_EQ(DialogAnswers::lastShown().details.value("homeDir").toString(), QStringLiteral("/typed"));
}

TEST_F(MainWindow, UseSameSubdirectoryAddsThePlaceholderOnce)
{
    auto form = Open();
    // On an empty field the placeholder is written alone. On /out it is appended after a
    // separator, and a second click finds it already there.
    QTest::mouseClick(form->btnSubdir, Qt::LeftButton);
    EXPECT_EQ(form->edtBmpDir->currentText(), QStringLiteral("%SubDir%"));
    form->edtBmpDir->setEditText(QDir::toNativeSeparators("/out"));
    QTest::mouseClick(form->btnSubdir, Qt::LeftButton);
    QTest::mouseClick(form->btnSubdir, Qt::LeftButton);
    // Native separators make the expectation hold on each system.
    EXPECT_EQ(form->edtBmpDir->currentText(), QDir::toNativeSeparators("/out/%SubDir%"));
}

TEST_F(MainWindow, PickingAPngFolderFromTheListSyncsTheBmpField)
{
    const QString art = WritePngs("art", {"a.png"});
    auto form = Open();
    form->edtImgFiles->setEditText("*.png");
    // Items are added straight to the histories without choosing; index 1 of the PNG list is art.
    form->edtImgDir->addItems({"/other/", art});
    // The BMP history holds art only in upper case; the typed /typed-bmp/ must give way to it.
    form->edtBmpDir->addItems({"/x/", art.toUpper()});
    form->edtBmpDir->setEditText("/typed-bmp/");
    emit form->edtImgDir->activated(1);
    WaitForPreview(*form);
    EXPECT_EQ(form->edtImgDir->currentText(), art);
    EXPECT_EQ(form->edtBmpDir->currentText(), art.toUpper()); // the list's own spelling
    EXPECT_EQ(form->laSample->text(), QStringLiteral("Sample: a.png"));

    // With %SubDir% in the BMP field, picking the same PNG entry again leaves that field alone.
    form->edtBmpDir->setEditText("/keep/%SubDir%");
    emit form->edtImgDir->activated(1);
    EXPECT_EQ(form->edtBmpDir->currentText(), QStringLiteral("/keep/%SubDir%"));
}

TEST_F(MainWindow, PreviewUsesTheFirstMaskOnlyWhileTheRunUsesAll)
{
    const QString folder = WritePngs("art", {"b1.png", "b2.png"});
    auto form = Open();
    form->edtImgDir->setEditText(folder);
    form->edtBmpDir->setEditText(folder);
    // Two masks are separated by a semicolon. Only b files exist, so the first mask, a*.png,
    // matches nothing.
    form->edtImgFiles->setEditText("a*.png;b*.png");
    form->UpdatePreview();
    WaitForPreview(*form);
    EXPECT_EQ(form->laSample->text(), QStringLiteral("No matching image found!"));
    QTest::mouseClick(form->bbConvert, Qt::LeftButton);
    // The run uses both masks and finds both b files.
    EXPECT_EQ(WaitForRun(*form).written, 2);
    EXPECT_EQ(form->lblStatusHeader->text(), QStringLiteral("2 images converted!"));
    // With every file converted, the second status line stays empty.
    EXPECT_TRUE(form->lblStatus->text().isEmpty());
    EXPECT_TRUE(QFile::exists(folder + "b2.bmp"));
}

TEST_F(MainWindow, PreviewStretchesTheImageToASquareOverTheBackground)
{
    // A 400 x 100 red image, four times wider than it is tall.
    const QString folder = WritePngs("art", {"wide.png"}, {400, 100}, Qt::red);
    auto form = Open();
    form->edtImgDir->setEditText(folder);
    form->edtImgFiles->setEditText("*.png");
    form->UpdatePreview();
    WaitForPreview(*form);
    ASSERT_EQ(form->FImage.size(), QSize(400, 100));
    // In a 200 x 150 box the image is stretched to a square at the left. Points near the bottom
    // and near x 145 are red, and at x 175, past the square, the grey background shows.
    form->PaintBox->resize(200, 150);
    const QImage shown = form->paImage->grab().toImage();
    const QPoint origin = form->PaintBox->mapTo(form->paImage, QPoint(0, 0));
    auto at = [&](int x, int y) { return shown.pixelColor(origin + QPoint(x, y)); };
    EXPECT_EQ(at(5, 145), QColor(Qt::red)) << "the square's bottom is image, stretched";
    EXPECT_EQ(at(145, 5), QColor(Qt::red));
    EXPECT_EQ(at(175, 5), QColor(0x80, 0x80, 0x80)) << "beside the square the background shows";
}

TEST_F(MainWindow, APictureThatCannotBeShownSaysWhyInThePreviewsPlace)
{
    // This is not PNG data at all, so the preview fails with an error of the file.
    dir.write("bad/bad.png", "not a png at all");
    // A header that promises 3,000,000 x 1 pixels: too wide for the
    // preview's memory, refused before decoding, and no error of the file.
    QByteArray wide = PngBytes(QImage(1, 1, QImage::Format_RGB32));
    const quint32 width = 3000000;
    for (int i = 0; i < 4; ++i)
        wide[16 + i] = char(width >> (24 - 8 * i));
    // The chunk's CRC covers its type and 13 data bytes, which is 17 bytes from offset 12, and
    // sits right after them at 29. It is rewritten so the header stays consistent.
    const quint32 crc = Crc32(wide.mid(12, 17));
    for (int i = 0; i < 4; ++i)
        wide[29 + i] = char(crc >> (24 - 8 * i));
    dir.write("wide/wide.png", wide);

    const struct {
        const char* folder;
        const char* name;
        const char* reason;
        int errorMessages;
    } cases[] = {{"bad", "bad.png", "Not a PNG file", 1}, {"wide", "wide.png", "too wide to preview", 0}};
    auto form = Open();
    form->edtImgFiles->setEditText("*.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->edtImgDir->setEditText(dir.file(c.folder));
        for (int i = 0; i < 3; ++i) {
            form->UpdatePreview();
            WaitForPreview(*form);
        }
        EXPECT_TRUE(form->FImage.isNull());
        // The sample label still names the file, although nothing could be shown.
        EXPECT_EQ(form->laSample->text(), QStringLiteral("Sample: ") + c.name);
        EXPECT_TRUE(form->PaintBox->message().contains(c.reason)) << form->PaintBox->message().toStdString();
        int errors = 0;
        for (const ShownDialog& shown : DialogAnswers::shown())
            errors += shown.type == mtError && shown.text.contains(c.name);
        EXPECT_EQ(errors, c.errorMessages) << "the file's error is reported once, not at every refresh";
    }
}

TEST_F(MainWindow, WideningMovesTheButtonsAndKeepsTheComboWidths)
{
    auto form = Open();
    const int comboWidth = form->edtImgDir->width();
    const int buttonX = form->btnImgDir->mapTo(form.get(), QPoint()).x();
    const int settingsX = form->gbSettings->mapTo(form.get(), QPoint()).x();
    const int convertX = form->bbConvert->mapTo(form.get(), QPoint()).x();
    const int quitX = form->btnQuit->mapTo(form.get(), QPoint()).x();
    // With 200 more pixels of width, the combos keep their width and each control to their right
    // moves by exactly 200.
    form->resize(form->width() + 200, form->height() + 100);
    // Lets the resize be laid out before the positions are read.
    QApplication::processEvents();
    EXPECT_EQ(form->edtImgDir->width(), comboWidth);
    EXPECT_EQ(form->btnImgDir->mapTo(form.get(), QPoint()).x(), buttonX + 200);
    EXPECT_EQ(form->gbSettings->mapTo(form.get(), QPoint()).x(), settingsX + 200);
    EXPECT_EQ(form->bbConvert->mapTo(form.get(), QPoint()).x(), convertX + 200);
    EXPECT_EQ(form->btnQuit->mapTo(form.get(), QPoint()).x(), quitX + 200);
}

TEST_F(MainWindow, HistoriesKeepEightEntries)
{
    auto form = Open();
    // Ten choices, /folder0 to /folder9, go into a history that keeps eight, so the two oldest
    // drop out.
    for (int i = 0; i < 10; ++i) {
        DialogAnswers::setNextAnswer(QStringLiteral("/folder%1").arg(i));
        QTest::mouseClick(form->btnBmpDir, Qt::LeftButton);
    }
    EXPECT_EQ(form->edtBmpDir->count(), 8);
    // The newest comes first, with a separator added at its end.
    EXPECT_EQ(form->edtBmpDir->itemText(0), QDir::toNativeSeparators("/folder9/"));
    EXPECT_EQ(form->edtBmpDir->currentText(), QDir::toNativeSeparators("/folder9/"));
}

TEST_F(MainWindow, ChosenFilesBecomeTheMaskList)
{
    const QString folder = WritePngs("art", {"one.png", "two.png"});
    auto form = Open();
    form->edtBmpDir->setEditText("/out/");
    // The files' folder becomes the PNG folder, and their names, in the order given, become the
    // mask two.png;one.png.
    DialogAnswers::setNextAnswer(QStringList{folder + "two.png", folder + "one.png"});
    QTest::mouseClick(form->btnImgFiles, Qt::LeftButton);
    WaitForPreview(*form);
    EXPECT_EQ(DialogAnswers::lastShown().kind, QStringLiteral("openFiles"));
    EXPECT_EQ(form->edtImgDir->currentText(), folder);
    EXPECT_EQ(form->edtImgFiles->currentText(), QStringLiteral("two.png;one.png"));
    // A non-empty BMP field is left as it was.
    EXPECT_EQ(form->edtBmpDir->currentText(), QStringLiteral("/out/"));
    // The sample is the first name in the mask.
    EXPECT_EQ(form->laSample->text(), QStringLiteral("Sample: two.png"));

    // An empty BMP field takes the images' folder.
    form->edtBmpDir->setEditText("");
    DialogAnswers::setNextAnswer(QStringList{folder + "one.png"});
    QTest::mouseClick(form->btnImgFiles, Qt::LeftButton);
    EXPECT_EQ(form->edtBmpDir->currentText(), folder);
}

TEST_F(MainWindow, DroppedFolderOrFilesActLikeTheChoosers)
{
    const QString folder = WritePngs("art", {"x.png", "y.png"});
    auto form = Open();
    // A folder dropped on the window acts like the folder chooser: the BMP field follows, and an
    // empty mask becomes *.png.
    form->openPaths({dir.file("art").toStdString()});
    WaitForPreview(*form);
    EXPECT_EQ(form->edtImgDir->currentText(), folder);
    EXPECT_EQ(form->edtBmpDir->currentText(), folder);
    EXPECT_EQ(form->edtImgFiles->currentText(), QStringLiteral("*.png"));

    dir.write("art/notes.txt", "text");
    // Of the dropped files, only the PNG ends up in the mask; notes.txt is left out.
    form->openPaths({(folder + "y.png").toStdString(), (folder + "notes.txt").toStdString()});
    WaitForPreview(*form);
    EXPECT_EQ(form->edtImgFiles->currentText(), QStringLiteral("y.png"));
}

TEST_F(MainWindow, TildeMeansTheHomeFolderAndStaysInTheField)
{
#ifdef _WIN32
    GTEST_SKIP() << "the home folder on Windows is the profile's, which a test cannot move";
#endif
    // HOME is the temporary home folder, so ~/pics names home/pics.
    WritePngs("home/pics", {"h.png"});
    auto form = Open();
    form->edtImgDir->setEditText("~/pics");
    form->edtBmpDir->setEditText("~/pics/out");
    form->edtImgFiles->setEditText("*.png");
    form->UpdatePreview();
    WaitForPreview(*form);
    EXPECT_EQ(form->laSample->text(), QStringLiteral("Sample: h.png"));
    DialogAnswers::setNextAnswer(mrYes); // create the BMP folder
    QTest::mouseClick(form->bbConvert, Qt::LeftButton);
    EXPECT_EQ(WaitForRun(*form).written, 1);
    EXPECT_TRUE(QFile::exists(dir.file("home/pics/out/h.bmp")));
    // The tilde is resolved when used and is not written back into the field.
    EXPECT_EQ(form->edtImgDir->currentText(), QStringLiteral("~/pics"));
    // With one image written, the header reads Converted: and the second line has text, unlike the
    // two-image run above, whose header gives the count and whose second line is empty.
    EXPECT_EQ(form->lblStatusHeader->text(), QStringLiteral("Converted:"));
    EXPECT_FALSE(form->lblStatus->text().isEmpty());
}

TEST_F(MainWindow, EmptyPngFolderMatchesNothing)
{
    // The working folder holds PNG files; an empty field must not find them.
    WritePngs("cwd", {"c.png"});
    // The working folder is changed for this test and restored at its end; it holds c.png, which a
    // relative lookup would find.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.file("cwd"));
    auto form = Open();
    form->edtImgFiles->setEditText("*.png");
    form->edtBmpDir->setEditText(dir.file("out"));
    form->UpdatePreview();
    WaitForPreview(*form);
    EXPECT_EQ(form->laSample->text(), QStringLiteral("No matching image found!"));
    QTest::mouseClick(form->bbConvert, Qt::LeftButton);
    // Convert with nothing matching says so in the header and never starts a run.
    EXPECT_EQ(form->lblStatusHeader->text(), QStringLiteral("No matching images found!"));
    EXPECT_FALSE(form->isRunning());
    QDir::setCurrent(previous);
}

// "Yes" to a BMP folder that cannot be made: the user is told which and why.
TEST_F(MainWindow, ABmpFolderThatCannotBeMadeIsReportedWithTheReason)
{
    const QString folder = WritePngs("art", {"a.png"});
    // A plain file named file, so no folder can be made below it.
    dir.write("file", "in the way");
    const struct {
        QString target;
        int error;
    } cases[] = {
#ifdef _WIN32
        // Windows finds no path through a file, and tells a name too long by
        // several codes (wine: path not found).
        {dir.file("file/sub"), ENOENT},
#else
        {dir.file("file/sub"), ENOTDIR},
        {dir.file(QString(300, u'n')), ENAMETOOLONG},
#endif
    };
    // The message and the system's reason are checked in English and in German.
    for (const char* language : {"en", "de"}) {
        ScopedLanguage inLanguage(language);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(c.error));
            auto form = Open();
            form->edtImgDir->setEditText(folder);
            form->edtImgFiles->setEditText("*.png");
            form->edtBmpDir->setEditText(c.target);
            DialogAnswers::setNextAnswer(mrYes);
            QTest::mouseClick(form->bbConvert, Qt::LeftButton);
            // Yes was answered, yet no run starts when the folder cannot be made.
            EXPECT_FALSE(form->isRunning());
            EXPECT_EQ(DialogAnswers::lastShown().type, mtError);
            // The dialog text is exactly the capitalized TargetNotCreatedText for the folder and
            // error code, and it holds the system's text for that code.
            EXPECT_EQ(DialogAnswers::lastShown().text, Capitalized(TargetNotCreatedText(c.target, c.error)));
            EXPECT_TRUE(DialogAnswers::lastShown().text.contains(SystemErrorText(c.error)));
        }
    }
}

TEST_F(MainWindow, RunShowsProgressAndStopEndsItBetweenFiles)
{
    // Sixty 300 x 200 images make the run last long enough to be stopped while files remain.
    const QString folder = WritePngs("art", Numbered("p", 60), {300, 200});
    auto form = Open();
    StartRunOver(*form, folder);
    // Waits past the listing of files, until converting has begun.
    WaitUntilConverting(*form);
    EXPECT_EQ(form->lblStatusHeader->text(), QStringLiteral("Converting:"));
    EXPECT_EQ(form->bbConvert->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(form->gbSettings->isEnabled());
    EXPECT_TRUE(form->pbProgress->isVisible());
    // The bar's maximum is the number of files, 60.
    EXPECT_EQ(form->pbProgress->maximum(), 60);

    QTest::mouseClick(form->bbConvert, Qt::LeftButton); // Stop
    const RunCounts counts = WaitForRun(*form);
    EXPECT_TRUE(counts.cancelled);
    EXPECT_LT(counts.written, 60);
    // The header gives FinishedText of the counts, and the second line names the stop.
    EXPECT_EQ(form->lblStatusHeader->text(), FinishedText(counts));
    EXPECT_EQ(form->lblStatus->text(), QStringLiteral("Stopped: the remaining images were not converted."));
    EXPECT_EQ(form->bbConvert->text(), QStringLiteral("Convert"));
    EXPECT_TRUE(form->gbSettings->isEnabled());
    EXPECT_FALSE(form->pbProgress->isVisible());
    // What was written is whole; nothing half-written is left.
    const QStringList bmps = QDir(folder).entryList({"*.bmp"}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(bmps.size(), counts.written);
    for (const QString& bmp : bmps)
        EXPECT_FALSE(QImage(folder + bmp).isNull()) << bmp.toStdString();
    // No file name beginning with a dot may remain in the folder.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Hidden | QDir::Files).filter(QRegularExpression("^\\.")).isEmpty());
}

TEST_F(MainWindow, ClosingDuringARunFinishesTheFilesInWorkThenSaves)
{
    const QString folder = WritePngs("art", Numbered("p", 60), {300, 200});
    auto form = Open();
    StartRunOver(*form, folder);
    WaitUntilConverting(*form);
    // Close is refused while the run goes on, and the window stays shown.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    const RunCounts counts = WaitForRun(*form);
    // Closing stops the run, and once it ends the window hides by itself.
    EXPECT_TRUE(counts.cancelled);
    EXPECT_FALSE(form->isVisible());
    // The settings were written after the run, with the default depth 6.
    EXPECT_EQ(TIniFile(form->Ininame).ReadInteger("Config", "PixelFormat", 0), 6);
    for (const QString& bmp : QDir(folder).entryList({"*.bmp"}))
        EXPECT_FALSE(QImage(folder + bmp).isNull()) << bmp.toStdString();
}

TEST_F(MainWindow, FailingFileEndsTheRunWithTheGeneralErrorMessageAndSaysSo)
{
    const QString folder = WritePngs("art", {"a.png", "c.png"});
    // b.png lies between a.png and c.png and is not PNG data: a is written, and the run stops at b
    // before reaching c.
    dir.write("art/b.png", "broken");
    auto form = Open();
    StartRunOver(*form, folder);
    const RunCounts counts = WaitForRun(*form);
    EXPECT_TRUE(counts.stoppedOnError);
    // The status lines end with what happened, the line's tip with the error.
    EXPECT_EQ(form->lblStatusHeader->text(), QStringLiteral("1 images converted!"));
    EXPECT_EQ(form->lblStatus->text(), QStringLiteral("Stopped by an error: the remaining images were not converted."));
    // The tooltip begins with b.png's full path and a colon, followed by the error.
    EXPECT_TRUE(form->lblStatus->toolTip().startsWith(dir.file("art/b.png: "))) << form->lblStatus->toolTip().toStdString();
    EXPECT_TRUE(QFile::exists(folder + "a.bmp"));
    EXPECT_FALSE(QFile::exists(folder + "c.bmp"));
    EXPECT_EQ(DialogAnswers::lastShown().type, 1);
    // The last dialog names the failing file.
    EXPECT_TRUE(DialogAnswers::lastShown().text.contains("b.png"));
}

TEST_F(MainWindow, InfoBoxNamesVersionDateCopyrightAndContact)
{
    auto form = Open();
    QTest::mouseClick(form->btnInfo, Qt::LeftButton);
    const ShownDialog info = DialogAnswers::lastShown();
    EXPECT_EQ(info.title, QStringLiteral("Vexelto"));
    EXPECT_EQ(info.type, 2);
    // Lines are split on CRLF; there must be exactly three, and the middle one is not checked
    // here.
    const QStringList lines = info.text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << info.text.toStdString();
    // The first line begins with the program's name, a dash and its date, and holds the version in
    // brackets.
    EXPECT_TRUE(lines[0].startsWith(form->ProgVersName + " - " + form->ProgVersDate));
    EXPECT_TRUE(lines[0].contains("(Version ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[2].startsWith("E-Mail: "));
    EXPECT_TRUE(lines[2].contains(u'@')) << lines[2].toStdString();
}

// Tab reaches the depth buttons at the checked one, as one stop; the arrow
// keys move between them.
TEST_F(MainWindow, TabStopsAtTheCheckedDepthButtonOnly)
{
    // PixelFormat 7 starts the window with 32 bits checked.
    WriteConfig(IniOf(), {{"PixelFormat", "7"}});
    auto form = Open();
    form->activateWindow();
    // Focuses a widget, presses Tab and returns where the focus went.
    const auto tabFrom = [&](QWidget* from) {
        from->setFocus();
        QTest::keyClick(from, Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(tabFrom(form->bbBgColor), form->rb32Bit);
    // From the checked button, Tab leaves the group and lands on Quit.
    EXPECT_EQ(tabFrom(form->rb32Bit), form->btnQuit);
    form->rb32Bit->setFocus();
    // Up from 32 bits moves to and checks 24 bits, which sets PixelFormat 6.
    QTest::keyClick(form->rb32Bit, Qt::Key_Up);
    EXPECT_TRUE(form->rb24Bit->isChecked());
    EXPECT_EQ(form->PixelFormat, 6);
    EXPECT_EQ(tabFrom(form->bbBgColor), form->rb24Bit);
    QTest::mouseClick(form->rb8Bit, Qt::LeftButton);
    // A mouse click moves the tab stop too.
    EXPECT_EQ(tabFrom(form->bbBgColor), form->rb8Bit);
    EXPECT_EQ(tabFrom(form->rb8Bit), form->btnQuit);
}

// A laptop screen at twice the scale: the window opens smaller than designed,
// inside the work area, and every control can be brought into view, by Tab
// too; the status lines and Quit are always in view.
TEST_F(MainWindow, OnASmallWorkAreaEveryControlCanBeReached)
{
    const QRect area(0, 0, 512, 384);
    const FixedMonitorSource small({{area, area}});
    ScopedMonitorSource monitors(small);
    // The stored position 0,0 lies inside the small area.
    WriteConfig(IniOf(), {{"Left", "0"}, {"Top", "0"}});
    auto form = Open();
    EXPECT_TRUE(area.contains(form->frameGeometry())) << form->width() << " x " << form->height();
    // The window is shorter than designed so that it fits the 384-pixel area.
    EXPECT_LT(form->height(), TMainForm::DesignedClientSize.height());
    const QRect window = form->rect();
    // The status lines, Info and Quit lie wholly inside the window without scrolling.
    for (QWidget* status : std::initializer_list<QWidget*>{form->lblStatusHeader, form->lblStatus, form->btnInfo, form->btnQuit})
        EXPECT_TRUE(window.contains(QRect(status->mapTo(form.get(), QPoint()), status->size())))
            << status->objectName().toStdString();
    // Every other control can be scrolled into view.
    for (QWidget* control : std::initializer_list<QWidget*>{
             form->edtImgDir, form->btnImgDir, form->edtImgFiles, form->btnImgFiles, form->btnSubdir, form->edtBmpDir,
             form->btnBmpDir, form->laSample, form->paImage, form->bbBgColor, form->rb8Bit, form->rb32Bit,
             form->bbConvert})
        EXPECT_TRUE(vexelto::testing::CanBeBroughtIntoView(control)) << control->objectName().toStdString();

    // Tab brings each control it reaches into view.
    form->activateWindow();
    form->btnQuit->setFocus();
    // Eight Tabs from Quit; each widget that gets the focus must lie wholly inside the window.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(window.contains(QRect(focused->mapTo(form.get(), QPoint()), focused->size())))
            << focused->objectName().toStdString();
    }

    // At least the designed size where there is room for it, and nothing scrolls.
    const FixedMonitorSource large({{QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000)}});
    ScopedMonitorSource roomy(large);
    form->close();
    form.reset();
    // Removing the settings file that closing wrote lets the next window open with no stored size.
    QFile::remove(IniOf());
    form = Open();
    EXPECT_GE(form->width(), TMainForm::DesignedClientSize.width());
    EXPECT_GE(form->height(), TMainForm::DesignedClientSize.height());
    auto* fields = form->findChild<QScrollArea*>();
    ASSERT_NE(fields, nullptr);
    // With room for the designed size, the field area shows no scroll bars.
    EXPECT_FALSE(fields->verticalScrollBar()->isVisible());
    EXPECT_FALSE(fields->horizontalScrollBar()->isVisible());
}
