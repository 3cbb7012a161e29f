#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>
#include <stop_token>

namespace vexelto {

// The preview's paint box: draws the image stretched into the largest square
// that fits, at the top left; the rest shows the panel's (background) colour.
// Without an image it shows a message instead (why the file cannot be shown).
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    void setMessage(const QString& message);
    const QString& message() const { return m_message; }
    // The square the image is drawn into.
    QRect imageSquare() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QString m_message;
};

// What the preview of a folder and mask list found.
struct PreviewResult {
    enum class Outcome {
        NoMatch,        // nothing matched the first mask
        Shown,          // image holds the picture
        EmptyFile,      // nothing to show, nothing wrong
        NotRegularFile, // a FIFO, a device, …: never opened
        TooLarge,       // too wide to preview within its memory
        Failed,         // the decoder's message is in error
        FolderUnreadable, // the folder could not be searched: error says why
        Stopped,        // a newer preview replaced this one
    };
    Outcome outcome = Outcome::NoMatch;
    QString fileName; // name of the first match
    QString filePath; // its full path
    QImage image;     // the picture over the background, at most kPreviewMaxSide a side
    QString error;    // Failed: the decoder's message, naming the file; FolderUnreadable: the folder and why
    int folderError = 0; // FolderUnreadable: why, an errno value
};

// The longest side of a preview picture: the preview shows the image scaled
// down, so a larger copy would only cost memory.
constexpr int kPreviewMaxSide = 1024;
// Most memory one preview may hold while decoding, whatever the picture's size.
constexpr std::uint64_t kPreviewMemoryLimit = std::uint64_t{64} << 20;

// Finds the first file of `folder` (the file system's bytes) that matches the
// first mask of maskList and draws it over the background (0x00BBGGRR),
// reduced while decoding. Safe on any thread; may take long for a large
// picture or a slow folder; ends early, as Stopped, once stop is requested.
PreviewResult LoadPreview(const std::string& folder, const QString& maskList, std::uint32_t background,
                          std::stop_token stop = {});

// The picture of a PNG file reduced while decoding to fit maxSide, over the
// background; null when it cannot be shown or stop was requested.
QImage LoadThumbnail(const QString& path, std::uint32_t background, int maxSide, std::stop_token stop = {});

} // namespace vexelto
