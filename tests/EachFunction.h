#pragma once

// Runs the test functions of a Qt Test object each in a run of its own: an
// exception that escapes one (Qt Test ends the whole program on it) fails
// that function alone, and the functions after it still run. With arguments
// (a function named, an option) it is QTest::qExec as ever.

#include <QByteArray>
#include <QMetaMethod>
#include <QTest>

#include <cstdio>
#include <exception>
#include <string>

inline int execEachFunction(QObject* test, int argc, char** argv)
{
    if (argc > 1)
        return QTest::qExec(test, argc, argv);
    const QMetaObject* meta = test->metaObject();
    int failed = 0;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        QByteArray name = method.name();
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private
            || method.parameterCount() != 0 || name.endsWith("_data") || name == "init" || name == "cleanup"
            || name == "initTestCase" || name == "cleanupTestCase")
            continue;
        char* arguments[] = {argv[0], name.data(), nullptr};
        std::string escaped;
        try {
            failed += QTest::qExec(test, 2, arguments) != 0;
            continue;
        } catch (const std::exception& e) {
            escaped = e.what();
        } catch (...) {
            escaped = "(not a std::exception)";
        }
        std::printf("FAIL!  : %s::%s() an exception escaped the test function: %s\n", meta->className(),
                    name.constData(), escaped.c_str());
        std::fflush(stdout);
        ++failed;
    }
    return failed > 0 ? 1 : 0;
}
