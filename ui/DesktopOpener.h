#pragma once
// Files and folders open in the desktop's default application. Tests put a recorder in its
// place, so they see the address without launching anything.
#include <QUrl>
#include <functional>

namespace vz {

using UrlOpener = std::function<bool(const QUrl& url)>;

bool OpenUrl(const QUrl& url);
void SetUrlOpener(UrlOpener opener);  // an empty one restores the desktop's

}  // namespace vz
