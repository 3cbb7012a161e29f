#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace vexelto {

// The preview's paint box: draws the image stretched into the largest square
// that fits, at the top left; the rest shows the panel's (background) colour.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    // The square the image is drawn into.
    QRect imageSquare() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

// What the preview of a folder and mask list shows.
struct PreviewResult {
    QString fileName;  // name of the first match; empty when nothing matched
    QString filePath;  // its full path
    QImage image;      // the picture over the background; null when it cannot be shown
    QString error;     // why the file cannot be shown, naming it; empty when it can
};

// The longest side of a preview picture: the preview shows the image scaled
// down, so a larger copy would only cost memory.
constexpr int kPreviewMaxSide = 1024;
// Pictures that need more memory than this to decode are not previewed.
constexpr std::uint64_t kPreviewMemoryLimit = std::uint64_t{256} << 20;

// Finds the first file of `folder` that matches the first mask of maskList
// and draws it over the background (0x00BBGGRR). Safe on any thread; may take
// long for a large picture or a slow folder.
PreviewResult LoadPreview(const QString& folder, const QString& maskList, std::uint32_t background);

} // namespace vexelto
