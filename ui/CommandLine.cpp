/*
 * Walks the arguments in order and returns at the first option it knows, so "--version --help"
 * prints the version. The display is probed only when neither option is present, which lets both
 * work without one. An empty result tells the caller to go on.
 */
#include "ui/CommandLine.h"

#include "platform/Display.h"
#include "platform/QtMessages.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

// "/usr/bin/tarvik" gives "tarvik"; with no slash lastIndexOf is -1, so mid(0) keeps the whole
// name. A null, empty or slash-ended path falls back to "tarvik".
QByteArray programName(const char* argv0)
{
    const QByteArray path(argv0 ? argv0 : "");
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    return name.isEmpty() ? QByteArray("tarvik") : name;
}

void write(std::FILE* stream, const QString& text)
{
    // The length written is that of the UTF-8 bytes, not of the QString: a Polish letter takes
    // two.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

std::optional<int> answerCommandLine(int argc, char** argv)
{
    const QString name = QString::fromLocal8Bit(programName(argc > 0 ? argv[0] : nullptr));
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            write(stdout, QStringLiteral("Użycie: %1 [--help | --version]\n"
                                         "Odczytuje wartość rezystora z jego kolorowych pasków: otwiera okno,\n"
                                         "w którym wybiera się kolory pasków.\n"
                                         "\n"
                                         "  --help     pokazuje ten opis i kończy pracę\n"
                                         "  --version  pokazuje wersję programu i kończy pracę\n"
                                         "\n"
                                         "Pozostałe argumenty są pomijane. Pomoc do okna: Pomoc > Help (Ctrl+H).\n")
                              .arg(name));
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            write(stdout, QStringLiteral("Tarvik %1\n").arg(QStringLiteral(TARVIK_VERSION)));
            return 0;
        }
    }
    if (const QString problem = displayProblem(argc, argv); !problem.isEmpty()) {
        // Both values go in with one arg call, so a "%2" within the name stays as it is.
        write(stderr, QStringLiteral("%1: %2\n").arg(name, problem));
        return 1;
    }
    // The line is composed and encoded now, before any loss.
    endOnLostDisplay(QStringLiteral("%1: %2\n").arg(name, lostDisplayProblem()).toUtf8());
    return std::nullopt;
}
