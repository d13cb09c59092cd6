#include "platform/Application.h"

#include "platform/AccessibleSelector.h"
#include "platform/Display.h"
#include "platform/Exception.h"
#include "platform/MessageBoxes.h"
#include "platform/OpenDocument.h"
#include "platform/QtMessages.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QTranslator>


QString applicationTitleFromFileName(const QString& filePath)
{
    const QString name = QFileInfo(filePath).baseName();
    // The first character may be a surrogate pair; it stays whole and unchanged.
    const qsizetype firstLength = name.size() > 1 && name.at(0).isHighSurrogate() ? 2 : 1;
    return name.left(firstLength) + name.mid(firstLength).toLower();
}

namespace {

// The base's argument, so that Qt is quiet from before its first word.
int& quietFromTheStart(int& argc)
{
    keepQtMessagesOffTheTerminal();
    keepLibrariesOffTheTerminal();
    return argc;
}

} // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(quietFromTheStart(argc), argv)
    , m_title(applicationTitleFromFileName(QCoreApplication::applicationFilePath()))
{
    // The program's icon, when it brings one, is its resource MAINICON; its
    // windows take it from here. Read as what it is: a name without a suffix
    // would have Qt ask the MIME database.
    if (QFile::exists(QStringLiteral(":/MAINICON")))
        setWindowIcon(QIcon(QPixmap(QStringLiteral(":/MAINICON"), "PNG")));
    // Wayland compositors match windows to their desktop entry by this name:
    // the installed entry is named after the program's AppStream identity.
    setDesktopFileName(QStringLiteral("org.example.tarvik"));
    // Before any window exists, and after QApplication's own widget
    // interfaces, so that ours are asked first.
    installAccessibleSelectors();
    // The whole interface speaks Polish, Qt's own texts (context menus,
    // standard buttons) too, whatever language the system is set to; the
    // regional settings (the decimal separator) stay the system's.
    auto* qtTexts = new QTranslator(this);
    if (qtTexts->load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
    keepDesktopLauncherQuiet();
    readRegionalSettings();
    closeDisplayTrial();
}

QLocale TApplication::regionalLocale() const
{
    return QLocale::system();
}

void TApplication::readRegionalSettings()
{
    m_decimalPoint = regionalLocale().decimalPoint();
}

bool TApplication::event(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        readRegionalSettings();
    return QApplication::event(event);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showCurrentException();
        return false;
    }
}

QString applicationTitle()
{
    if (const auto* application = qobject_cast<const TApplication*>(QCoreApplication::instance()))
        return application->title();
    return applicationTitleFromFileName(QCoreApplication::applicationFilePath());
}

QString regionalDecimalPoint()
{
    if (const auto* application = qobject_cast<const TApplication*>(QCoreApplication::instance()))
        return application->decimalPoint();
    return QLocale::system().decimalPoint();
}

void showCurrentException() noexcept
{
    try {
        throw;
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        showDefaultErrorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        showDefaultErrorBox(QStringLiteral("Unknown error"));
    }
}
