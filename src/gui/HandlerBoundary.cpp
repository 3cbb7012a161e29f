#include "gui/HandlerBoundary.h"

#include "gui/MessageDialogs.h"
#include "support/BuiltInText.h"

namespace vexelto {

namespace {

void ShowErrorDialog(const QString& message)
{
    ErrorDialog(message);
}

GeneralErrorReporter& Reporter()
{
    static GeneralErrorReporter reporter = ShowErrorDialog;
    return reporter;
}

} // namespace

void SetGeneralErrorReporter(GeneralErrorReporter reporter)
{
    Reporter() = reporter ? std::move(reporter) : GeneralErrorReporter(ShowErrorDialog);
}

void ShowGeneralError(const QString& message)
{
    Reporter()(message);
}

void ReportHandlerException(std::exception_ptr error) noexcept
{
    try {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            ShowGeneralError(QString::fromUtf8(e.what()));
        } catch (...) {
            ShowGeneralError(BuiltInText("Unknown error"));
        }
    } catch (...) {
        // Showing the message failed as well (no memory left for a dialog):
        // the handler has ended, which is all that can be done.
    }
}

} // namespace vexelto
