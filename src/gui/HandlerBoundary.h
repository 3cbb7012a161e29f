#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace vexelto {

// The application's general error message: how an unexpected error that ends
// an operation is shown (by default the error dialog); the program runs on.
using GeneralErrorReporter = std::function<void(const QString& message)>;
// An empty reporter brings the error dialog back.
void SetGeneralErrorReporter(GeneralErrorReporter reporter);
void ShowGeneralError(const QString& message);

// Shows the exception's message through the general error message; never throws.
void ReportHandlerException(std::exception_ptr error) noexcept;

// Qt cannot unwind an exception through its own frames (objects on the way
// leak, or worse), so every slot and event handler of ours runs its body
// through here: an exception it lets out ends that handler only and is shown
// by the general error message.
template <typename Body>
void RunHandler(Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        ReportHandlerException(std::current_exception());
    }
}

// A slot for connect() that runs receiver->handler(arguments) through RunHandler.
template <typename Receiver, typename... Args>
auto Guarded(Receiver* receiver, void (Receiver::*handler)(Args...))
{
    return [receiver, handler](Args... args) { RunHandler([&] { (receiver->*handler)(args...); }); };
}

} // namespace vexelto
