// zm_generate_ledger: writes the shared generated ledger into a database file.
//
//   zm_generate_ledger PATH [--records N] [--years Y] [--books B] [--seed S]
//
// Point XDG_DATA_HOME at a directory and write to
// "$XDG_DATA_HOME/<organisation>/<application>/data/zorvelmoor.sqlite" to
// start the application on a large ledger.
#include "data/ledger/ledger_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args[1].startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: %s PATH [--records N] [--years Y] [--books B] [--seed S]\n", argv[0]);
        return 2;
    }
    zm::ledger::LedgerGeneratorOptions options;
    for (int i = 2; i + 1 < args.size(); i += 2) {
        bool ok = false;
        const qint64 value = args[i + 1].toLongLong(&ok);
        if (!ok || value < 0) {
            std::fprintf(stderr, "bad value for %s\n", qPrintable(args[i]));
            return 2;
        }
        if (args[i] == QLatin1String("--records"))
            options.records = int(value);
        else if (args[i] == QLatin1String("--years"))
            options.years = int(value);
        else if (args[i] == QLatin1String("--books"))
            options.books = int(value);
        else if (args[i] == QLatin1String("--seed"))
            options.seed = quint32(value);
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(args[i]));
            return 2;
        }
    }
    const QString path = QFileInfo(args[1]).absoluteFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QElapsedTimer timer;
    timer.start();
    try {
        const auto result = zm::ledger::generateLedgerFile(path, options);
        std::printf("%s: %d records, %d accounts, %d books in %.1f s\n", qPrintable(path), result.records,
                    result.accounts, result.books, timer.elapsed() / 1000.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
