// Today's local date and the time of day; tests fix both.
#pragma once

#include <QDate>

namespace tk {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate today() const = 0;
    virtual int millisecondsOfDay() const = 0;
};

class SystemClock : public Clock {
public:
    QDate today() const override;
    int millisecondsOfDay() const override;
};

} // namespace tk
