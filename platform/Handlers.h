#pragma once

#include "platform/Application.h"

#include <QObject>

#include <utility>

// The program's event handlers are plain member functions. They run through
// runHandler, which is where an exception that escapes one of them ends: it
// goes to the default error box (EAbort: nothing) and the program carries on.
// Catching here, at the handler's edge, keeps exceptions from unwinding through
// Qt's own frames, which are not built to be unwound and would leak or keep
// half-changed state; TApplication::notify stays as the last line for anything
// thrown elsewhere.
template <typename Handler>
void runHandler(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        showCurrentException();
    }
}

// Binds a signal of a control to a handler of its window:
//     connectHandler(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
// The handler takes no arguments; whatever the signal carries is dropped.
template <typename Sender, typename Signal, typename Window>
QMetaObject::Connection connectHandler(const Sender* sender, Signal signal, Window* window,
                                       void (Window::*handler)())
{
    return QObject::connect(sender, signal, window, [window, handler] {
        runHandler([window, handler] { (window->*handler)(); });
    });
}
