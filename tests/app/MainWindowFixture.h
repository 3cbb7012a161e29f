#pragma once

#include "gui/BackgroundJobs.h"
#include "app/VexeltoMain.h"

#include "engine/RunTexts.h"
#include "gui/DialogAnswers.h"
#include "gui/MessageDialogs.h"
#include "gui/ScreenMonitors.h"
#include "localization/Translation.h"
#include "platform/ProgramLocations.h"
#include "support/IniFile.h"

#include "common/TempDir.h"
#include "common/TestImages.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

using namespace vexelto;

namespace vexelto::testing {

// Waits, with the event loop running, until no background job is left.
inline bool WaitForBackgroundJobs()
{
    QElapsedTimer clock;
    clock.start();
    while (BackgroundJobs::running() > 0 && clock.elapsed() < 120000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return BackgroundJobs::running() == 0;
}

// Waits, with the event loop running, until condition holds; false when it
// never did.
inline bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Holds the background jobs of one name at their start until opened, as a
// slow folder or a hung network mount would, and keeps their stop tokens.
class JobGate {
public:
    explicit JobGate(std::string name) : m_name(std::move(name))
    {
        BackgroundJobs::setHook([this](const char* job, std::stop_token stop) { arrive(job, std::move(stop)); });
    }
    ~JobGate()
    {
        open();
        EXPECT_TRUE(WaitForBackgroundJobs());
        BackgroundJobs::setHook({});
    }
    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Holds the jobs that come from now on.
    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_open = false;
    }
    bool isOpen() const
    {
        const std::lock_guard lock(m_mutex);
        return m_open;
    }
    // Jobs that reached the gate, and whether the stop of the i-th was asked for.
    int arrived() const
    {
        const std::lock_guard lock(m_mutex);
        return int(m_tokens.size());
    }
    bool stopRequested(int i) const
    {
        const std::lock_guard lock(m_mutex);
        return m_tokens.at(std::size_t(i)).stop_requested();
    }
    // A gate that had to open by itself: something waited for a held job.
    bool timedOut() const
    {
        const std::lock_guard lock(m_mutex);
        return m_timedOut;
    }

private:
    void arrive(const char* job, std::stop_token stop)
    {
        if (m_name != job)
            return;
        std::unique_lock lock(m_mutex);
        m_tokens.push_back(std::move(stop));
        if (!m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_open; }))
            m_timedOut = true;
    }

    const std::string m_name;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_timedOut = false;
    std::vector<std::stop_token> m_tokens;
};

// The session's language for one test.
class ScopedLanguage {
public:
    explicit ScopedLanguage(const char* code) { UseLanguage(QString::fromLatin1(code)); }
    ~ScopedLanguage() { UseLanguage(QStringLiteral("zz")); }
};

// The settings file is named after the program. Windows keeps it in the
// profile's application data, which a test cannot move: each test names the
// program after its own folder, so tests running side by side never share one.
class ScopedProgramName {
public:
    explicit ScopedProgramName(const TempDir& dir)
    {
        InitProgramLocations(QCoreApplication::applicationDirPath() + u'/' + QFileInfo(dir.path()).fileName()
                             + QStringLiteral(".exe"));
    }
    ~ScopedProgramName() { InitProgramLocations(); }
};

// Each test gets its own settings file and home, and answers for every dialog.
class MainWindow : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv config{"XDG_CONFIG_HOME", dir.mkdir("config").toLocal8Bit()};
    ScopedEnv home{"HOME", dir.mkdir("home").toLocal8Bit()};
    ScopedProgramName programName{dir};
    ScopedDialogAnswers answers;

    // Nothing of a test may still run in the next one, nor its settings stay.
    ~MainWindow() override
    {
        EXPECT_TRUE(WaitForBackgroundJobs());
        QFile::remove(IniOf());
    }

    // A window as the program opens it: created, shown, preview done.
    std::unique_ptr<TMainForm> Open()
    {
        auto form = std::make_unique<TMainForm>();
        form->show();
        WaitForPreview(*form);
        return form;
    }

    static void WaitForPreview(TMainForm& form)
    {
        QSignalSpy ready(&form, &TMainForm::previewReady);
        if (form.isPreviewPending()) {
            ASSERT_TRUE(ready.wait(10000)) << "preview never came";
        }
    }

    static RunCounts WaitForRun(TMainForm& form)
    {
        QSignalSpy finished(&form, &TMainForm::runFinished);
        if (form.isRunning()) {
            EXPECT_TRUE(finished.wait(60000)) << "run never ended";
        }
        return finished.isEmpty() ? RunCounts{} : finished.first().first().value<RunCounts>();
    }

    // PNG files of a solid colour, in a folder of the test.
    QString WritePngs(const QString& folder, const QStringList& names, QSize size = {24, 16},
                      QColor color = Qt::red)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        for (const QString& name : names)
            dir.write(folder + u'/' + name, PngBytes(image));
        return ShownFolder(dir.file(folder));
    }

    // A folder as the window shows it: with the system's delimiters, ending in one.
    static QString ShownFolder(const QString& path)
    {
        const QString shown = QDir::toNativeSeparators(path);
        return shown.endsWith(QDir::separator()) ? shown : shown + QDir::separator();
    }

    static QStringList Items(const QComboBox* box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }

    static QStringList Numbered(const QString& stem, int count)
    {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << stem + QString::number(i).rightJustified(3, u'0') + QStringLiteral(".png");
        return names;
    }

    // Converts every PNG of folder into folder itself.
    static void StartRunOver(TMainForm& form, const QString& folder)
    {
        form.edtImgDir->setEditText(folder);
        form.edtBmpDir->setEditText(folder);
        form.edtImgFiles->setEditText("*.png");
        QTest::mouseClick(form.bbConvert, Qt::LeftButton);
    }

    // After "Convert": until the file list is made and converting begins.
    static void WaitUntilConverting(TMainForm& form)
    {
        QSignalSpy started(&form, &TMainForm::runStarted);
        ASSERT_TRUE(form.isRunning());
        ASSERT_TRUE(started.wait(60000)) << "the run never started";
    }

    static int BitCount(const QString& bmp)
    {
        QFile file(bmp);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray header = file.read(30);
        return header.size() < 30 ? -1 : quint8(header[28]) | (quint8(header[29]) << 8);
    }

    static void WriteConfig(const QString& ini, const QList<std::pair<QString, QString>>& values)
    {
        TIniFile(ini).WriteStrings(QStringLiteral("Config"), values, false);
    }

    static QString IniOf() { return TMainForm().Ininame; }

    static quint32 Crc32(const QByteArray& bytes)
    {
        quint32 crc = 0xFFFFFFFFu;
        for (const char byte : bytes) {
            crc ^= quint8(byte);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }
};

} // namespace vexelto::testing

using namespace vexelto::testing;
