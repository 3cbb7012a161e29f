#include "localization/Translation.h"

#include "localization/CatalogueLocations.h"
#include "localization/CatalogueTranslator.h"
#include "localization/MoCatalog.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

#include <memory>

namespace vexelto {
namespace {

const QString DefaultDomain = QStringLiteral("default");

struct State {
    QMutex mutex;
    QString language;
    QStringList resourceDomains; // after "default", in the order added
    // Catalogues of the current language, loaded on first use; null = none.
    QHash<QString, std::shared_ptr<const MoCatalog>> catalogues;
    QPointer<CatalogueTranslator> translator;
    QPointer<QTranslator> qtTranslator;
};

State& state()
{
    static State s;
    return s;
}

std::shared_ptr<const MoCatalog> catalogueFor(const QString& domain)
{
    State& s = state();
    QString language;
    {
        QMutexLocker lock(&s.mutex);
        const auto known = s.catalogues.constFind(domain);
        if (known != s.catalogues.constEnd())
            return *known;
        language = s.language;
    }
    // Read without the lock: file access may ask Qt's translator hook (for
    // an error text), which comes back here.
    std::shared_ptr<const MoCatalog> found;
    if (!language.isEmpty()) {
        for (const QString& file : CatalogueCandidates(language, domain)) {
            if (auto catalogue = MoCatalog::load(file)) {
                found = std::make_shared<const MoCatalog>(std::move(*catalogue));
                break;
            }
        }
    }
    QMutexLocker lock(&s.mutex);
    if (s.language != language) // switched meanwhile: do not cache a stale one
        return nullptr;
    return *s.catalogues.insert(domain, found);
}

// Catalogues hold LF breaks; the program's texts may hold CR LF.
QString withCarriageReturns(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == '\n' && (i == 0 || text.at(i - 1) != '\r')) {
            text.insert(i, '\r');
            ++i;
        }
    }
    return text;
}

QString resolveLanguage(const QString& code)
{
    QString language = code;
    if (language.isEmpty())
        language = qEnvironmentVariable("LANG");
    if (language.isEmpty())
        language = QLocale::system().name();
    const qsizetype dot = language.indexOf('.');
    return dot < 0 ? language : language.left(dot);
}

// Numbers, sizes and dates follow the language too. A language Qt does not
// know shows English texts, so English formats; the system's own locale is
// kept where its language was chosen, with its regional settings.
void useLocaleOf(const QString& language)
{
    QLocale locale(language);
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    const QLocale system = QLocale::system();
    QLocale::setDefault(locale.language() == system.language() ? system : locale);
}

void installTranslators(const QString& language)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    State& s = state();
    if (!s.translator) {
        s.translator = new CatalogueTranslator(app);
        QCoreApplication::installTranslator(s.translator);
    }
    if (s.qtTranslator) {
        QCoreApplication::removeTranslator(s.qtTranslator);
        delete s.qtTranslator;
    }
    // Qt's own dialogs (colour, file, input) speak the language too, where
    // Qt ships a translation for it.
    auto* qt = new QTranslator(app);
    if (!language.isEmpty()
        && qt->load(QLocale(language), "qtbase", "_",
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        s.qtTranslator = qt;
        QCoreApplication::installTranslator(qt);
    } else {
        delete qt;
    }
}

} // namespace

QString _(const char* text)
{
    return dgettext(DefaultDomain, QString::fromUtf8(text));
}

QString _(const QString& text)
{
    return dgettext(DefaultDomain, text);
}

QString dgettext(const QString& domain, const QString& text)
{
    QString key = text;
    key.remove('\r');
    if (key.isEmpty())
        return text;
    const std::shared_ptr<const MoCatalog> catalogue = catalogueFor(domain);
    if (!catalogue)
        return text;
    const QString translated = catalogue->find(key);
    return translated.isEmpty() ? text : withCarriageReturns(translated);
}

QString dgettext(const char* domain, const char* text)
{
    return dgettext(QString::fromUtf8(domain), QString::fromUtf8(text));
}

void AddResourceStringDomain(const QString& domain)
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    if (domain.isEmpty() || domain == DefaultDomain || s.resourceDomains.contains(domain))
        return;
    s.resourceDomains.append(domain);
}

void UseLanguage(const QString& code)
{
    const QString language = resolveLanguage(code);
    {
        State& s = state();
        QMutexLocker lock(&s.mutex);
        s.language = language;
        s.catalogues.clear();
    }
    useLocaleOf(language);
    installTranslators(language);
}

QString CurrentLanguage()
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    return s.language;
}

QString BuiltInTranslation(const QString& text)
{
    QStringList domains{DefaultDomain};
    {
        State& s = state();
        QMutexLocker lock(&s.mutex);
        domains += s.resourceDomains;
    }
    for (const QString& domain : std::as_const(domains)) {
        const QString translated = dgettext(domain, text);
        if (translated != text)
            return translated;
    }
    return QString();
}

bool IsKnownDomain(const QString& domain)
{
    if (domain == DefaultDomain || domain == QLatin1String("dialogs"))
        return true;
    State& s = state();
    QMutexLocker lock(&s.mutex);
    return s.resourceDomains.contains(domain);
}

} // namespace vexelto
