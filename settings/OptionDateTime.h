#pragma once
// Date-time values (days since 30 December 1899, local time) as Qt date-times, and the
// date pickers that show a date but hold a full date-time.
#include <QDateTime>

#include "platform/DateTime.h"

class QDateTimeEdit;

QDateTime QDateTimeFromValue(vz::DateTimeValue value);
vz::DateTimeValue ValueFromQDateTime(const QDateTime& moment);

// The user's short date with a four-digit year, a drop-down calendar, and a date pick that
// keeps the time of day already held.
void SetUpDatePicker(QDateTimeEdit& picker);
