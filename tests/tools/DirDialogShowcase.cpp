#include "dirdialog/ShellDirDlg.h"
#include "localization/LanguageSelection.h"
#include "localization/Translation.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

using namespace vexelto;

// Opens the directory dialog at FOLDER (default: none) in LANGUAGE (default
// English) with the file list offered, as the main window does, and prints
// the folder chosen. Repeats while it is confirmed, so the history shows.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    for (const QString& domain : ProgramTextDomains())
        AddResourceStringDomain(domain);
    UseLanguage(arguments.size() > 2 ? arguments.at(2) : QStringLiteral("en"));

    TShellDirDialog dialog;
    QString folder = arguments.size() > 1 ? arguments.at(1) : QString();
    QTextStream out(stdout);
    while (dialog.Execute(_("Folder with PNG images"), true, true, false, QDir::homePath(), folder))
        out << folder << Qt::endl;
    return 0;
}
