/*
 * Converts between day-count values and Qt date-times by splitting a value into whole days,
 * counted from one epoch date, and milliseconds since midnight. Both directions share that epoch,
 * so they stay inverse only while it is the same for both.
 */
#include "settings/OptionDateTime.h"

#include <QDateTimeEdit>
#include <QLocale>

namespace {

QDate ValueEpoch() {
    return QDate(1899, 12, 30);
}

// Two-digit years make a typed date ambiguous; the picker always shows four.
QString ShortDateWithFullYear() {
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // A format that already has yyyy must be skipped, as each yy in it would be doubled.
    if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), "yyyy");
    return format;
}

}  // namespace

QDateTime QDateTimeFromValue(vz::DateTimeValue value) {
    const vz::DayAndTime parts = vz::SplitDateTime(value);
    return QDateTime(ValueEpoch().addDays(parts.days),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(parts.millis)));
}

vz::DateTimeValue ValueFromQDateTime(const QDateTime& moment) {
    return vz::JoinDateTime(
        {ValueEpoch().daysTo(moment.date()), moment.time().msecsSinceStartOfDay()});
}

void SetUpDatePicker(QDateTimeEdit& picker) {
    picker.setTimeSpec(Qt::LocalTime);
    picker.setDisplayFormat(ShortDateWithFullYear());
    picker.setCalendarPopup(true);
}
