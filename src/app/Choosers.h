#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace vexelto {

// The main window's two standard choosers. Both go through the DialogAnswers
// seam: kind "color" (answer a QColor, anything else cancels) and kind
// "openFiles" (answer a QStringList of paths, an empty one cancels).

// The colour dialog with `initial` preset; nothing when the user cancels.
std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial);

// A file-open dialog for one or more existing PNG files, with a picture of the
// selected file over the background (0x00BBGGRR) beside the list. `filter` is
// "Description|*.ext" (several patterns separated by ";"). Empty when the
// user cancels.
QStringList ChoosePngFiles(QWidget* parent, const QString& title, const QString& folder,
                           const QString& filter, std::uint32_t background);

// The dialog ChoosePngFiles shows, not yet placed or shown.
std::unique_ptr<QFileDialog> MakePngFileDialog(QWidget* parent, const QString& title, const QString& folder,
                                               const QString& filter, std::uint32_t background);

// "PNG images|*.png" in QFileDialog's form, "PNG images (*.png)".
QString QtNameFilter(const QString& filter);

} // namespace vexelto
