#pragma once

#include <QCoreApplication>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// Every fuzz target defines the libFuzzer entry point; the same target built
// with the normal compiler gets replaymain.cpp, which feeds it the files of
// its seed corpus.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

// Once per process: an application object for the QObjects under test, and
// log lines dropped (every rejected input logs one; they would drown the
// fuzzer's own output and slow it down a hundredfold).
inline void fuzzSetUp()
{
    static const bool done = [] {
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv); // lives as long as the process
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    Q_UNUSED(done);
}
