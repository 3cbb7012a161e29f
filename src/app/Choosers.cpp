#include "app/Choosers.h"

#include "gui/DialogAnswers.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>

namespace vexelto {
namespace {

constexpr int kPreviewSide = 160;
// Larger pictures are not decoded for the preview: it would take long and
// hold much memory for a thumbnail.
constexpr qint64 kMaxPreviewPixels = qint64{40} * 1000 * 1000;

// The picture beside the file list, updated as the selection moves.
class FilePreview : public QLabel {
public:
    explicit FilePreview(QWidget* parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("filePreview"));
        setFixedSize(kPreviewSide, kPreviewSide);
        setAlignment(Qt::AlignCenter);
        setFrameShape(QFrame::StyledPanel);
    }

    void show(const QString& path)
    {
        clear();
        QImageReader reader(path);
        const QSize size = reader.size();
        if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPreviewPixels)
            return;
        reader.setScaledSize(size.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        if (!image.isNull())
            setPixmap(QPixmap::fromImage(image));
    }
};

void AddPreview(QFileDialog& dialog)
{
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    auto* preview = new FilePreview(&dialog);
    grid->addWidget(preview, 1, grid->columnCount(), 1, 1, Qt::AlignTop);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, &FilePreview::show);
}

} // namespace

QString QtNameFilter(const QString& filter)
{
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
    if (const auto answer = DialogAnswers::take(record, QVariant())) {
        if (answer->userType() == QMetaType::QColor && answer->value<QColor>().isValid())
            return answer->value<QColor>();
        return std::nullopt;
    }
    const QColor chosen = QColorDialog::getColor(initial, parent);
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

QStringList ChoosePngFiles(QWidget* parent, const QString& title, const QString& folder,
                           const QString& filter)
{
    ShownDialog record;
    record.kind = QStringLiteral("openFiles");
    record.title = title;
    record.text = folder;
    record.details.insert(QStringLiteral("filter"), filter);
    if (const auto answer = DialogAnswers::take(record, QStringList()))
        return answer->toStringList();

    // Qt's own dialog, so the picture pane can be added beside the list.
    QFileDialog dialog(parent, title, folder, QtNameFilter(filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setSizeGripEnabled(true);
    AddPreview(dialog);
    dialog.resize(dialog.sizeHint().expandedTo(QSize(820, 500)));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace vexelto
