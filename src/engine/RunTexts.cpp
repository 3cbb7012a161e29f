#include "engine/RunTexts.h"

#include "engine/ConversionRun.h"
#include "localization/Translation.h"

namespace vexelto {

QString FillPlaceholder(const QString& format, const QString& placeholder, const QString& value)
{
    const qsizetype at = format.indexOf(placeholder);
    if (at < 0)
        return format;
    QString text = format;
    return text.replace(at, placeholder.size(), value);
}

QString CreateTargetQuestion(const QString& target)
{
    return FillPlaceholder(_("BMP directory: \r\n %s \r\ndoes not exist - Create?"), QStringLiteral("%s"),
                           target);
}

QString ConvertingText()
{
    return _("Converting:");
}

QString NoMatchingImagesText()
{
    return _("No matching images found!");
}

QString OutputClashText(const QString& output, const QString& firstSource)
{
    return _("its BMP file %1 would replace the one made from %2").arg(output, firstSource);
}

QString OverwritesSourceText(const QString& output, const QString& source)
{
    return _("its BMP file %1 would replace %2, an image of this run").arg(output, source);
}

QString OwnerNotKeptText(const QString& output)
{
    return _("%1: written, but the old file's owner and group could not be kept").arg(output);
}

QString FinishedText(const RunCounts& counts)
{
    if (counts.wroteItsOnlyFile())
        return _("Converted:");
    return FillPlaceholder(_("%u images converted!"), QStringLiteral("%u"), QString::number(counts.written));
}

} // namespace vexelto
