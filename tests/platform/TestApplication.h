#pragma once

#include "platform/Application.h"

#include <QLocale>

// The application object with regional settings the test can change.
class TestApplication : public TApplication {
public:
    TestApplication(int& argc, char** argv)
        : TApplication(argc, argv)
    {
        readRegionalSettings();
    }
    QLocale regional{QLocale::English, QLocale::UnitedStates};

protected:
    QLocale regionalLocale() const override { return regional; }
};
