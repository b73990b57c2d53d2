#pragma once
// The application object and its last word on failures: an exception that leaves a handler
// is shown in a box captioned with the application title, and the event loop goes on.
#include <QApplication>
#include <QString>

namespace vz {

inline const QString ApplicationTitle = QStringLiteral("Vevizodav");

// The message as the failure box shows it: a full stop is appended when the last character
// sorts after the full stop.
QString FailureText(const QString& message);

// Shows the exception being handled; call only inside a catch block.
void ShowCurrentException();

class VevizodavApplication : public QApplication {
    Q_OBJECT
public:
    VevizodavApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vz
