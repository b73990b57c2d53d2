/*
 * Turns plain counts, byte totals and seconds into short English phrases, keeping no state between
 * calls. The estimate from SecondsLeft has the form that ComparingText passes down to
 * BytesReadText, which words it through TimeLeftText or, when empty, leaves it out. Only the
 * decimal separator follows the regional format.
 */
#include "ui/ScanStatus.h"

#include <algorithm>
#include <cmath>

namespace vz {

namespace {

// The first second of reading runs on a cold disk's seeks and a warm cache's luck alike.
constexpr double kSecondsBeforeARate = 1.0;

// Megabytes of 1,000,000 bytes, one decimal.
QString Megabytes(std::uint64_t bytes, const RegionalFormat& fmt) {
    // Rounds half up in whole tenths, without floating point: 3,450,000 bytes give 35, shown as
    // 3.5, and 3,449,999 give 34, shown as 3.4.
    const std::uint64_t tenths = (bytes + 50000) / 100000;
    return QStringLiteral("%1%2%3")
        .arg(tenths / 10)
        .arg(QString::fromStdString(fmt.decimalSeparator))
        .arg(tenths % 10);
}

}  // namespace

QString Counted(std::int64_t count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// Nothing left gives an empty string, so the result can be appended unconditionally.
QString LeftByCancel(int left) {
    if (left == 0) return QString();
    return QStringLiteral("; cancelled: %1 left as they were")
        .arg(Counted(left, "checked file", "checked files"));
}

QString ListingText(std::size_t files, std::size_t folders) {
    return QStringLiteral("Listing: %1 in %2")
        .arg(Counted(static_cast<std::int64_t>(files), "file", "files"),
             Counted(static_cast<std::int64_t>(folders), "folder", "folders"));
}

QString ComparingText(const CompareProgress& progress, std::optional<double> secondsLeft,
                      const RegionalFormat& fmt) {
    return ComparedFilesText(progress.files) + QStringLiteral(": ") +
           BytesReadText(progress, secondsLeft, fmt);
}

QString ComparedFilesText(std::size_t files) {
    return QStringLiteral("Comparing ") +
           Counted(static_cast<std::int64_t>(files), "file", "files");
}

QString BytesReadText(const CompareProgress& progress, std::optional<double> secondsLeft,
                      const RegionalFormat& fmt) {
    QString text =
        QStringLiteral("%1 of %2 MB")
            .arg(Megabytes(progress.bytesDone, fmt), Megabytes(progress.bytesTotal, fmt));
    if (secondsLeft) text += QStringLiteral(", ") + TimeLeftText(*secondsLeft);
    return text;
}

QString TimeLeftText(double seconds) {
    // Under half a second still reads as 1 s. Units are picked after rounding: 59.6 s becomes 60
    // and so reads "about 1 min left".
    const long long wholeSeconds = std::max(1LL, std::llround(seconds));
    if (wholeSeconds < 60) return QStringLiteral("about %1 s left").arg(wholeSeconds);
    const long long minutes = std::llround(seconds / 60);
    if (minutes < 120) return QStringLiteral("about %1 min left").arg(minutes);
    return QStringLiteral("about %1 h left").arg(std::llround(seconds / 3600));
}

std::optional<double> SecondsLeft(std::uint64_t bytesRead, double secondsSpent,
                                  std::uint64_t bytesLeft) {
    // The zero check also keeps the division below defined. With 20 MB read in 4 s and 50 MB left,
    // the estimate is 10 s.
    if (secondsSpent < kSecondsBeforeARate || bytesRead == 0) return std::nullopt;
    return static_cast<double>(bytesLeft) * secondsSpent / static_cast<double>(bytesRead);
}

int PercentRead(const CompareProgress& progress) {
    if (progress.bytesTotal == 0) return 0;
    const double share =
        static_cast<double>(progress.bytesDone) / static_cast<double>(progress.bytesTotal);
    // The cast drops the fraction, so 99.9 gives 99; the cap holds if more bytes were read than
    // the total.
    return static_cast<int>(std::min(100.0, share * 100));
}

}  // namespace vz
