#include "gui/TranslateComponent.h"

#include "localization/Translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QVariantMap>
#include <QWidget>

namespace vexelto {
namespace {

const char* const SourceTextsProperty = "vexeltoSourceTexts";

struct IgnoredClasses {
    QMutex mutex;
    QSet<QByteArray> names;
};

IgnoredClasses& ignoredClasses()
{
    static IgnoredClasses classes;
    return classes;
}

bool isIgnored(const QObject* object)
{
    IgnoredClasses& ignored = ignoredClasses();
    QMutexLocker lock(&ignored.mutex);
    for (const QByteArray& name : std::as_const(ignored.names)) {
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

void TranslateComponent(QObject* root, const QString& domain)
{
    if (!root)
        return;
    translateTree(root, domain.isEmpty() ? QStringLiteral("default") : domain);
    // Texts of another length need other sizes; a size measured before (a
    // scroll area measures its content when it gets it) is asked again.
    if (auto* window = qobject_cast<QWidget*>(root)) {
        for (QWidget* widget : window->findChildren<QWidget*>())
            widget->updateGeometry();
    }
}

void TP_GlobalIgnoreClass(const char* className)
{
    if (!className || !*className)
        return;
    IgnoredClasses& ignored = ignoredClasses();
    QMutexLocker lock(&ignored.mutex);
    ignored.names.insert(QByteArray(className));
}

} // namespace vexelto
