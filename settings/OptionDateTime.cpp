#include "settings/OptionDateTime.h"

#include <QDateTimeEdit>
#include <QLocale>
#include <cmath>

namespace {

constexpr double kMsPerDay = 86400000.0;

QDate ValueEpoch() {
    return QDate(1899, 12, 30);
}

// Two-digit years make a typed date ambiguous; the picker always shows four.
QString ShortDateWithFullYear() {
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), "yyyy");
    return format;
}

}  // namespace

// Before the epoch the whole part still counts days and the fraction is the time of day
// forward from that day's midnight, whatever the sign.
QDateTime QDateTimeFromValue(vz::DateTimeValue value) {
    double days = std::trunc(value);
    qint64 ms = std::llround(std::fabs(value - days) * kMsPerDay);
    if (ms >= static_cast<qint64>(kMsPerDay)) {
        ms = 0;
        days += value < 0 ? -1 : 1;
    }
    return QDateTime(ValueEpoch().addDays(static_cast<qint64>(days)),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

vz::DateTimeValue ValueFromQDateTime(const QDateTime& moment) {
    const double days = static_cast<double>(ValueEpoch().daysTo(moment.date()));
    const double fraction = moment.time().msecsSinceStartOfDay() / kMsPerDay;
    return days < 0 ? days - fraction : days + fraction;
}

void SetUpDatePicker(QDateTimeEdit& picker) {
    picker.setTimeSpec(Qt::LocalTime);
    picker.setDisplayFormat(ShortDateWithFullYear());
    picker.setCalendarPopup(true);
}
