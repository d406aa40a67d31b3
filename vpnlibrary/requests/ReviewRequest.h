#pragma once

#include "models/TimePoint.h"

#include <QObject>

#include <chrono>

class SettingsManager;

// The schedule of the prompt that asks the user to rate the application, over the stored review
// state: first prompt after 10 days, "later" moves it 7 days ahead of now, "never" moves on to the
// second prompt after 60 days and from there ends the schedule. Makes no network call.
class ReviewRequest : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds LaterDelay { 7 * 24 * 3600 };

    explicit ReviewRequest(SettingsManager* settings, QObject* parent = nullptr);

    Q_INVOKABLE void checkState();
    Q_INVOKABLE void reviewUsed();
    Q_INVOKABLE void laterUsed();
    Q_INVOKABLE void neverUsed();

signals:
    void showAlert();

private:
    SettingsManager* m_settings;
};
