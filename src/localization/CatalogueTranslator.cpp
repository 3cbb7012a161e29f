#include "localization/CatalogueTranslator.h"

#include "localization/Translation.h"

#include <QScopedValueRollback>

namespace vexelto {

QString CatalogueTranslator::translate(const char* context, const char* sourceText,
                                       const char* /*disambiguation*/, int /*n*/) const
{
    // Loading a catalogue may itself ask for a Qt text (a file error);
    // such nested questions are left to Qt.
    thread_local bool busy = false;
    if (!context || !sourceText || busy)
        return QString();
    const QScopedValueRollback<bool> guard(busy, true);
    const QString ctx = QString::fromUtf8(context);
    const QString text = QString::fromUtf8(sourceText);
    if (ctx == QLatin1String("BuiltIn"))
        return BuiltInTranslation(text);
    if (!IsKnownDomain(ctx))
        return QString();
    const QString translated = dgettext(ctx, text);
    return translated == text ? QString() : translated;
}

} // namespace vexelto
