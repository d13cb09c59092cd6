#pragma once

#include <QApplication>
#include <QString>

// The application title: the program file's name without its folder, cut at
// the first full stop, every character after the first in lower case.
QString applicationTitleFromFileName(const QString& filePath);

// The application object. It forms the title once and keeps the regional
// decimal point up to date. An exception that escapes one of the
// program's handlers is shown in the default error box: caught at the
// handler's edge when the handler runs through runHandler (platform/Handlers.h),
// and by notify() for anything else thrown while an event is delivered.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    const QString& title() const { return m_title; }
    // What the regional settings give as the decimal point, as they give it
    // (the evaluation decides what of it to use).
    const QString& decimalPoint() const { return m_decimalPoint; }

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    bool event(QEvent* event) override;

    // Where the regional settings come from; a test gives its own.
    virtual QLocale regionalLocale() const;

    // Reads the regional settings again: done at start and on
    // QEvent::LocaleChange (a subclass with its own regionalLocale() calls it
    // from its constructor, as the base one cannot reach the override).
    void readRegionalSettings();

private:
    QString m_title;
    QString m_decimalPoint = QStringLiteral(".");
};

// The title and the regional decimal point of the running program, also when the
// QApplication in use is a plain one (then formed on the spot).
QString applicationTitle();
QString regionalDecimalPoint();

// Shows the error that is being handled in the default error box (EAbort:
// nothing). Call it only inside a catch block.
void showCurrentException() noexcept;
