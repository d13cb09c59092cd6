#pragma once

#include <QApplication>
#include <QString>

#include <exception>

// The application title: the program file's name without its folder, cut at
// the first full stop, every character after the first in lower case.
QString ApplicationTitleFromFileName(const QString& filePath);

// The regional decimal separator, given what the locale calls its decimal
// point: that text when it is exactly one character, else ".".
QString DecimalSeparatorFrom(const QString& decimalPoint);

// The application object. It forms the title once and keeps the regional
// decimal separator up to date. An exception that escapes one of the
// program's handlers is shown in the default error box: caught at the
// handler's edge when the handler runs through RunHandler (platform/Handlers.h),
// and by notify() for anything else thrown while an event is delivered.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The running application object, or nullptr when the QApplication in use
    // is not one of ours.
    static TApplication* instance();

    const QString& Title() const { return m_title; }
    const QString& DecimalSeparator() const { return m_decimalSeparator; }

    // Shows the error in the default error box; the silent error (EAbort)
    // shows nothing.
    void ShowException(std::exception_ptr error);

    // Shows the main window and runs the message loop until it closes.
    int Run(QWidget& mainWindow);

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    bool event(QEvent* event) override;

    // Where the regional settings come from; a test gives its own.
    virtual QLocale RegionalLocale() const;

    // Reads the regional settings again: done at start and on
    // QEvent::LocaleChange (a subclass with its own RegionalLocale() calls it
    // from its constructor, as the base one cannot reach the override).
    void ReadRegionalSettings();

private:
    QString m_title;
    QString m_decimalSeparator = QStringLiteral(".");
};

// The title and the decimal separator of the running program, also when the
// QApplication in use is a plain one (then formed on the spot).
QString ApplicationTitle();
QString RegionalDecimalSeparator();

// Shows the error that is being handled in the default error box (EAbort:
// nothing). Call it only inside a catch block.
void ShowCurrentException() noexcept;
