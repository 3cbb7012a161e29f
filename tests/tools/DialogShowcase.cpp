/*
 * Shows four message and choice dialogs in turn, in the chosen language, and closes each
 * automatically after a delay. Before each blocking dialog call, closeSoon arms a single-shot
 * timer that fires inside that dialog's event loop and closes whichever modal widget is active, so
 * the timer must be armed first.
 */
#include "gui/MessageDialogs.h"
#include "gui/SelectDlg.h"
#include "localization/LanguageSelection.h"
#include "localization/Translation.h"

#include <QApplication>
#include <QTimer>

using namespace vexelto;

// Shows each dialog for a person (or a screenshot) to look at, closing it
// after SECONDS (default 3), in LANGUAGE (default English).
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // A zero, negative or non-numeric argument gives at least 1 second; for example "0" becomes 1.
    const int seconds = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 3;
    for (const QString& domain : ProgramTextDomains())
        AddResourceStringDomain(domain);
    UseLanguage(arguments.size() > 2 ? arguments.at(2) : QStringLiteral("en"));

    // Works on its own copy of the text and replaces every "%s" in it, not only the first.
    const auto fill = [](QString text, const QString& value) { return text.replace(QStringLiteral("%s"), value); };
    const auto closeSoon = [seconds] {
        QTimer::singleShot(seconds * 1000, [] {
            // If no modal widget is active when the timer fires, it does nothing.
            if (QWidget* dialog = QApplication::activeModalWidget())
                dialog->close();
        });
    };
    closeSoon();
    ConfirmDialog(_("Vexelto"), fill(_("BMP directory: \r\n %s \r\ndoes not exist - Create?"),
                                     QStringLiteral("/home/user/Pictures/bmp")));
    closeSoon();
    SelectOption(dgettext("dialogs", "Delete directory"),
                 fill(dgettext("dialogs", "Delete \"%s\""), QStringLiteral("/home/user/Pictures/old")),
                 mtConfirmation, fsBold, {dgettext("dialogs", "Definitely"), dgettext("dialogs", "To recycle bin")},
                 QString(), 0, -1, QString());
    closeSoon();
    ErrorDialog(fill(dgettext("dialogs", "Could not create directory:\r\n%s!"), QStringLiteral("/root/forbidden")));
    closeSoon();
    SelectOption(QStringLiteral("Choose"), QStringLiteral("Several choices\r\nwith an option"), mtWarning, 0,
                 {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four")},
                 QStringLiteral("Apply to all"), 0, 257, QString());
    return 0;
}
