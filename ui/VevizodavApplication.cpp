/*
 * Keeps exceptions thrown by event handlers from leaving the event loop: notify catches them and
 * shows an error box through Dialogs().
 */
#include "ui/VevizodavApplication.h"

#include <exception>

#include "ui/UserDialogs.h"

namespace vz {

QString FailureText(const QString& message) {
    // Compares character codes: "disk full" gains a full stop, while endings such as ')' or '!'
    // sort before '.' and stay.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

void ShowCurrentException() {
    QString message;
    try {
        // Needs an exception being handled; called outside a catch block, this ends the program.
        throw;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown failure");
    }
    Dialogs().Error(QApplication::activeWindow(), ApplicationTitle, FailureText(message));
}

VevizodavApplication::VevizodavApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(ApplicationTitle);
}

bool VevizodavApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

}  // namespace vz
