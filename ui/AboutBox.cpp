/*
 * Builds a modal message box from the application title, the build's version string and the Qt
 * version found at run time, then hands it to the shared dialogs object.
 */
#include "ui/AboutBox.h"

#include <QMessageBox>

#include "ui/UserDialogs.h"
#include "ui/VevizodavApplication.h"

namespace vz {

void ShowAboutBox(QWidget* owner) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("About %1").arg(ApplicationTitle),
                    QStringLiteral("%1 %2").arg(ApplicationTitle, QStringLiteral(VZ_VERSION)),
                    QMessageBox::Ok, owner);
    // The box was created with NoIcon, so this pixmap is its only picture.
    box.setIconPixmap(QIcon(QStringLiteral(":/icons/app.svg")).pixmap(64, 64));
    box.setInformativeText(
        QStringLiteral("Finds files with identical content and helps remove the redundant "
                       "copies.\n\nLicence: proprietary, all rights reserved.\nBuilt with Qt %1, "
                       "used under the GNU LGPL version 3.")
            .arg(QString::fromLatin1(qVersion())));
    Dialogs().ShowModal(box);
}

}  // namespace vz
