/*
 * Provides the main window's colour chooser and PNG-file chooser. Each one first offers a
 * ShownDialog record to DialogAnswers::take, and shows the real dialog only when no answer is
 * queued; that dialog is wrapped by ScrollingWindow and placed by PlaceDialog. The file dialog is
 * Qt's own, not the native one, so a FilePreview label can be added to its grid layout. The label
 * decodes a thumbnail of the current file on BackgroundJobs and stops the previous decode each
 * time the current file changes.
 */
#include "app/Choosers.h"

#include "gui/BackgroundJobs.h"
#include "app/PreviewPane.h"
#include "gui/DialogAnswers.h"
#include "gui/FileColumns.h"
#include "gui/MessageDialogs.h"
#include "gui/SmallScreens.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace vexelto {
namespace {

// The preview label is square, this many pixels a side, and the same value is the size passed to
// LoadThumbnail.
constexpr int kPreviewSide = 160;

// The picture beside the file list, updated as the selection moves. It is
// decoded off the window thread and reduced while decoding, so a large
// picture or a slow folder never holds up the dialog; a newer selection
// stops the older decode.
class FilePreview : public QLabel {
public:
    FilePreview(QWidget* parent, std::uint32_t background) : QLabel(parent), m_background(background)
    {
        setObjectName(QStringLiteral("filePreview"));
        setFixedSize(kPreviewSide, kPreviewSide);
        setAlignment(Qt::AlignCenter);
        setFrameShape(QFrame::StyledPanel);
    }

    // A decode still running when the label goes away is asked to stop, so its result is not
    // delivered to a destroyed label.
    ~FilePreview() override { m_decoding.request_stop(); }

    void showFile(const QString& path)
    {
        // The older decode is stopped and the old picture cleared first, so the label stays empty
        // while the new file decodes instead of showing the previous file.
        m_decoding.request_stop();
        clear();
        // The background is copied into a local so that the worker lambda captures a plain value
        // rather than this.
        const std::uint32_t background = m_background;
        m_decoding = m_jobs.start<QImage>(
            "thumbnail",
            [path, background](std::stop_token stop) { return LoadThumbnail(path, background, kPreviewSide, stop); },
            [this](QImage& image) {
                // A null image leaves the label empty, which covers files that fail to decode.
                if (!image.isNull())
                    setPixmap(QPixmap::fromImage(image));
            });
    }

private:
    const std::uint32_t m_background;
    BackgroundJobs m_jobs{this};
    std::stop_source m_decoding;
};

void AddPreview(QFileDialog& dialog, std::uint32_t background)
{
    // The preview needs the non-native dialog's layout to be a QGridLayout; with any other layout
    // the dialog is shown without a preview.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    auto* preview = new FilePreview(&dialog, background);
    // The preview goes in row 1, in a new column to the right of the existing ones, and sits at
    // the top of that cell.
    grid->addWidget(preview, 1, grid->columnCount(), 1, 1, Qt::AlignTop);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                     [preview](const QString& path) { RunHandler([&] { preview->showFile(path); }); });
}

} // namespace

QString QtNameFilter(const QString& filter)
{
    // For example, "PNG images|*.png;*.PNG" becomes "PNG images (*.png *.PNG)". A filter with no
    // bar is returned unchanged.
    const qsizetype bar = filter.indexOf(u'|');
    if (bar < 0)
        return filter;
    QString patterns = filter.mid(bar + 1);
    patterns.replace(u';', u' ');
    return filter.left(bar) + QStringLiteral(" (") + patterns + u')';
}

std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial)
{
    ShownDialog record;
    record.kind = QStringLiteral("color");
    record.details.insert(QStringLiteral("initial"), initial);
    // A queued answer is returned only if it is a valid QColor; any other value, an invalid colour
    // included, counts as a cancel.
    if (const auto answer = DialogAnswers::take(record, QVariant())) {
        if (answer->userType() == QMetaType::QColor && answer->value<QColor>().isValid())
            return answer->value<QColor>();
        return std::nullopt;
    }
    // Qt's colour dialog has a fixed size, larger than a small screen at
    // twice the scale.
    auto* picker = new QColorDialog(initial);
    picker->setOption(QColorDialog::DontUseNativeDialog);
    const auto window = ScrollingWindow(picker, parent);
    PlaceDialog(*window, QPoint(-1, -1), dmActiveForm);
    // A dialog that is accepted but holds an invalid colour is also treated as a cancel.
    if (window->exec() != QDialog::Accepted || !picker->currentColor().isValid())
        return std::nullopt;
    return picker->currentColor();
}

QStringList ChoosePngFiles(QWidget* parent, const QString& title, const QString& folder,
                           const QString& filter, std::uint32_t background)
{
    ShownDialog record;
    record.kind = QStringLiteral("openFiles");
    record.title = title;
    record.text = folder;
    record.details.insert(QStringLiteral("filter"), filter);
    // A queued answer is returned as it stands, so an empty list acts as a cancel.
    if (const auto answer = DialogAnswers::take(record, QStringList()))
        return answer->toStringList();

    QFileDialog* dialog = MakePngFileDialog(nullptr, title, folder, filter, background).release();
    const auto window = ScrollingWindow(dialog, parent);
    PlaceDialog(*window, QPoint(-1, -1), dmActiveForm);
    if (window->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles();
}

std::unique_ptr<QFileDialog> MakePngFileDialog(QWidget* parent, const QString& title, const QString& folder,
                                               const QString& filter, std::uint32_t background)
{
    // Qt's own dialog, so the picture pane can be added beside the list.
    auto dialog = std::make_unique<QFileDialog>(parent, title, folder, QtNameFilter(filter));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // ReadOnly prevents file operations such as renaming or deleting inside the dialog.
    // ExistingFiles lets the user pick one or more files that exist.
    dialog->setOption(QFileDialog::ReadOnly);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setSizeGripEnabled(true);
    dialog->setProxyModel(new TFileColumnsProxy(dialog.get()));
    AddPreview(*dialog, background);
    // The dialog is at least 820×500, which leaves room for the list and the preview column beside
    // it.
    dialog->resize(dialog->sizeHint().expandedTo(QSize(820, 500)));
    return dialog;
}

} // namespace vexelto
