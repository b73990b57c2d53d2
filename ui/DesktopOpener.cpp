/*
 * Hands a URL to the replaceable opener held in one function-local static, or to QDesktopServices
 * while that opener is empty.
 */
#include "ui/DesktopOpener.h"

#include <QDesktopServices>

namespace vz {

namespace {
UrlOpener& CurrentOpener() {
    static UrlOpener opener;
    return opener;
}
}  // namespace

bool OpenUrl(const QUrl& url) {
    const UrlOpener& opener = CurrentOpener();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

void SetUrlOpener(UrlOpener opener) {
    CurrentOpener() = std::move(opener);
}

}  // namespace vz
