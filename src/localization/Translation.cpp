#include "localization/Translation.h"

#include "localization/CatalogueLocations.h"
#include "localization/CatalogueTranslator.h"
#include "localization/MoCatalog.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <QWidget>

#include <memory>

namespace vexelto {
namespace {

const QString DefaultDomain = QStringLiteral("default");
const char* const SourceTextsProperty = "vexeltoSourceTexts";

struct State {
    QMutex mutex;
    QString language;
    QStringList resourceDomains; // after "default", in the order added
    // Catalogues of the current language, loaded on first use; null = none.
    QHash<QString, std::shared_ptr<const MoCatalog>> catalogues;
    QSet<QByteArray> ignoredClasses;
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

bool isIgnored(const QObject* object)
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    for (const QByteArray& name : std::as_const(s.ignoredClasses)) {
        if (object->inherits(name.constData()))
            return true;
    }
    return false;
}

// The text properties translated on each kind of object.
QList<const char*> textProperties(const QObject* object)
{
    QList<const char*> names;
    if (object->isWidgetType())
        names << "windowTitle" << "toolTip" << "statusTip" << "whatsThis";
    if (qobject_cast<const QLabel*>(object) || qobject_cast<const QAbstractButton*>(object))
        names << "text";
    if (qobject_cast<const QGroupBox*>(object) || qobject_cast<const QMenu*>(object))
        names << "title";
    if (qobject_cast<const QLineEdit*>(object))
        names << "placeholderText";
    if (qobject_cast<const QAction*>(object))
        names << "text" << "toolTip" << "statusTip" << "whatsThis";
    return names;
}

// The remembered pair (source, translation) of each property lets a repeated
// call start from the source; a text that the program set in between (it no
// longer equals the translation we set) becomes the new source.
void translateProperty(QObject* object, const char* name, const QString& domain,
                       QVariantMap& remembered)
{
    const QString current = object->property(name).toString();
    const QStringList pair = remembered.value(name).toStringList();
    const QString source = pair.size() == 2 && pair.at(1) == current ? pair.at(0) : current;
    if (source.isEmpty())
        return;
    const QString translated = dgettext(domain, source);
    if (translated != current)
        object->setProperty(name, translated);
    remembered.insert(name, QStringList{source, translated});
}

void translateTree(QObject* object, const QString& domain)
{
    if (isIgnored(object))
        return;
    QVariantMap remembered = object->property(SourceTextsProperty).toMap();
    for (const char* name : textProperties(object))
        translateProperty(object, name, domain, remembered);
    if (!remembered.isEmpty())
        object->setProperty(SourceTextsProperty, remembered);
    for (QObject* child : object->children())
        translateTree(child, domain);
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

void TranslateComponent(QObject* root, const QString& domain)
{
    if (root)
        translateTree(root, domain.isEmpty() ? DefaultDomain : domain);
}

void TP_GlobalIgnoreClass(const char* className)
{
    if (!className || !*className)
        return;
    State& s = state();
    QMutexLocker lock(&s.mutex);
    s.ignoredClasses.insert(QByteArray(className));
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
