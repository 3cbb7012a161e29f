/*
 * Turns an errno value into text in the current language. A fixed table pairs the errors a file or
 * folder operation can report with the C library's English descriptions, and those descriptions
 * serve as the message ids looked up in the "default" catalogue. A code outside the table gets the
 * platform's English description. If that is empty too, it gets a translated "Unknown error" line
 * that carries the number.
 */
#include "localization/SystemErrorText.h"

#include "localization/Translation.h"
#include "platform/ErrorDescription.h"
#include "platform/SystemErrors.h"

namespace vexelto {

namespace {

// One table row. The text serves both as the English fallback and as the message id, so it must
// match the catalogue's id exactly.
struct KnownError {
    int code;
    const char* text; // the C library's English description
};

// The reasons a file or folder operation can give; others stay English.
const KnownError KnownErrors[] = {
    {EPERM, QT_TRANSLATE_NOOP("default", "Operation not permitted")},
    {ENOENT, QT_TRANSLATE_NOOP("default", "No such file or directory")},
    {EINTR, QT_TRANSLATE_NOOP("default", "Interrupted system call")},
    {EIO, QT_TRANSLATE_NOOP("default", "Input/output error")},
    {ENXIO, QT_TRANSLATE_NOOP("default", "No such device or address")},
    {EBADF, QT_TRANSLATE_NOOP("default", "Bad file descriptor")},
    {EAGAIN, QT_TRANSLATE_NOOP("default", "Resource temporarily unavailable")},
    {ENOMEM, QT_TRANSLATE_NOOP("default", "Cannot allocate memory")},
    {EACCES, QT_TRANSLATE_NOOP("default", "Permission denied")},
    {EBUSY, QT_TRANSLATE_NOOP("default", "Device or resource busy")},
    {EEXIST, QT_TRANSLATE_NOOP("default", "File exists")},
    {EXDEV, QT_TRANSLATE_NOOP("default", "Invalid cross-device link")},
    {ENODEV, QT_TRANSLATE_NOOP("default", "No such device")},
    {ENOTDIR, QT_TRANSLATE_NOOP("default", "Not a directory")},
    {EISDIR, QT_TRANSLATE_NOOP("default", "Is a directory")},
    {EINVAL, QT_TRANSLATE_NOOP("default", "Invalid argument")},
    {ENFILE, QT_TRANSLATE_NOOP("default", "Too many open files in system")},
    {EMFILE, QT_TRANSLATE_NOOP("default", "Too many open files")},
    {ETXTBSY, QT_TRANSLATE_NOOP("default", "Text file busy")},
    {EFBIG, QT_TRANSLATE_NOOP("default", "File too large")},
    {ENOSPC, QT_TRANSLATE_NOOP("default", "No space left on device")},
    {EROFS, QT_TRANSLATE_NOOP("default", "Read-only file system")},
    {EMLINK, QT_TRANSLATE_NOOP("default", "Too many links")},
    {ENAMETOOLONG, QT_TRANSLATE_NOOP("default", "File name too long")},
    {ENOSYS, QT_TRANSLATE_NOOP("default", "Function not implemented")},
    {ENOTEMPTY, QT_TRANSLATE_NOOP("default", "Directory not empty")},
    {ELOOP, QT_TRANSLATE_NOOP("default", "Too many levels of symbolic links")},
    {EOVERFLOW, QT_TRANSLATE_NOOP("default", "Value too large for defined data type")},
    {EILSEQ, QT_TRANSLATE_NOOP("default", "Invalid or incomplete multibyte or wide character")},
    {EOPNOTSUPP, QT_TRANSLATE_NOOP("default", "Operation not supported")},
    {ENOTCONN, QT_TRANSLATE_NOOP("default", "Transport endpoint is not connected")},
    {ETIMEDOUT, QT_TRANSLATE_NOOP("default", "Connection timed out")},
    {EHOSTDOWN, QT_TRANSLATE_NOOP("default", "Host is down")},
    {ESTALE, QT_TRANSLATE_NOOP("default", "Stale file handle")},
    {EDQUOT, QT_TRANSLATE_NOOP("default", "Disk quota exceeded")},
    {ECANCELED, QT_TRANSLATE_NOOP("default", "Operation canceled")},
};

} // namespace

QString SystemErrorText(int error)
{
    // A linear search, where the first row with an equal code wins. Searching about three dozen
    // rows is cheap next to the failed system call that led here.
    for (const KnownError& known : KnownErrors) {
        // QT_TRANSLATE_NOOP only marks the literal for extraction, so the text here is the plain
        // English string. _ returns it unchanged when the catalogue has no translation.
        if (known.code == error)
            return _(known.text);
    }
    // Codes outside the table are never translated and keep the platform's English wording.
    const QString description = EnglishErrorDescription(error);
    if (!description.isEmpty())
        return description;
    // Every "%d" in the translation is replaced by the number, so a translation must keep "%d"
    // literally. For error 9999 with no description, the untranslated result is "Unknown error
    // 9999".
    return _("Unknown error %d").replace(QLatin1String("%d"), QString::number(error));
}

} // namespace vexelto
