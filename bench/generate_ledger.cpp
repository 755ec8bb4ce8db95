// zm_generate_ledger: writes the shared generated ledger into a database file.
//
//   zm_generate_ledger PATH [--records N] [--years Y] [--books B] [--seed S] [--end DATE] [--no-plans]
//                      [--month-records M] [--day-records D]
//
// Point XDG_DATA_HOME at a directory and write to
// "$XDG_DATA_HOME/<organisation>/<application>/data/zorvelmoor.sqlite" to
// start the application on a large ledger.
#include "data/ledger/ledger_generator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

namespace {

// `text` broken into lines of at most `width` characters at blanks.
QString wrapped(const QString& text, int width)
{
    QString out;
    int column = 0;
    // Skipping empty parts folds a run of blanks into one and drops leading and trailing blanks,
    // so the text comes back respaced, not just broken.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the blank that would precede the word. With width 96 and column 90, a word of 5
        // characters ends at 96 and stays, while one of 6 would reach 97 and opens a new line. The
        // test for column > 0 keeps a word longer than the width from leaving an empty line before
        // it; such a word overruns its line uncut.
        if (column > 0 && column + 1 + word.size() > width) {
            out += QLatin1Char('\n');
            column = 0;
        } else if (column > 0) {
            out += QLatin1Char(' ');
            ++column;
        }
        out += word;
        column += int(word.size());
    }
    return out;
}

void printUsage(FILE* out, const char* program)
{
    // The text is a printf format, so its own per cent signs are doubled. The plan proportions go
    // in as an argument for the last %s, where a per cent sign needs no doubling.
    std::fprintf(out,
                 "usage: %s PATH [--records N] [--years Y] [--books B] [--seed S] [--end DATE] [--no-plans]\n"
                 "          [--month-records M] [--day-records D]\n"
                 "\n"
                 "Writes a ledger of N ordinary records (default 100000) over Y years (default 5) up to the end\n"
                 "of DATE (YYYY-MM-DD; default today, up to now, so that the current month has records) into a\n"
                 "new database file at PATH, in B books (default 1), from seed S. The same seed and end give the\n"
                 "same records.\n"
                 "\n"
                 "A crowded month and day (after everything else, never changing it): M more CNY expenses of the\n"
                 "first book spread evenly over the calendar month of the end up to the end, and D more over the\n"
                 "end's day up to the end (both default 0).\n"
                 "\n"
                 "Ordinary records: 70 %% expenses (4 %% of them refunded in part), 12 %% incomes, 14 %% transfers\n"
                 "(30 %% with a fee), 4 %% reimbursable expenses (60 %% reimbursed); 50 accounts (38 CNY, 4 credit\n"
                 "cards without billing settings, 4 USD, 4 JPY), 10 tags in 2 groups, two subcategories under\n"
                 "each seeded category, and 4 instalment plans of 12 periods.\n"
                 "\n"
                 "Plans (on unless --no-plans; after and apart from the ordinary records, which they never\n"
                 "change):\n%s\n",
                 program, qPrintable(wrapped(QString::fromUtf8(zm::ledger::kPlanProportions), 96)));
}

} // namespace

// Exits with 0 after success or help, 2 for a bad command line and 1 when generation throws. The
// whole command line is checked before the disk is touched, so an exit with 2 leaves no folder or
// file behind.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Help wins wherever it stands, even in the place of an option's value.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        printUsage(stdout, argv[0]);
        return 0;
    }
    // PATH has to come first. Refusing a leading "--" keeps a forgotten PATH from turning the
    // first option into a file name.
    if (args.size() < 2 || args[1].startsWith(QLatin1String("--"))) {
        printUsage(stderr, argv[0]);
        return 2;
    }
    zm::ledger::LedgerGeneratorOptions options;
    options.plans = true;
    // Read once, so the default end and one given by --end are worked out against the same moment.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    options.endMs = zm::ledger::generatorEndOf(QDate::currentDate(), now);
    for (int i = 2; i < args.size(); ++i) {
        const QString& flag = args[i];
        // Handled before the check for a value because it takes none; below that check it would
        // fail as the last argument and otherwise swallow the next one.
        if (flag == QLatin1String("--no-plans")) {
            options.plans = false;
            continue;
        }
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "missing value for %s\n", qPrintable(flag));
            return 2;
        }
        // Steps onto the value, and the loop's own increment then moves past it: a flag at 2 reads
        // its value at 3 and the next flag is at 4. When an option is repeated, the last one
        // holds.
        const QString value = args[++i];
        if (flag == QLatin1String("--end")) {
            const QDate date = QDate::fromString(value, Qt::ISODate);
            if (!date.isValid()) {
                std::fprintf(stderr, "bad date for --end (YYYY-MM-DD): %s\n", qPrintable(value));
                return 2;
            }
            options.endMs = zm::ledger::generatorEndOf(date, now);
            continue;
        }
        // The number is checked before the option's name, so an unknown option followed by a word
        // is reported as a bad value, not as unknown.
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        if (!ok || number < 0) {
            std::fprintf(stderr, "bad value for %s\n", qPrintable(flag));
            return 2;
        }
        if (flag == QLatin1String("--records"))
            options.records = int(number);
        else if (flag == QLatin1String("--years"))
            options.years = int(number);
        else if (flag == QLatin1String("--books"))
            options.books = int(number);
        else if (flag == QLatin1String("--seed"))
            options.seed = quint32(number);
        else if (flag == QLatin1String("--month-records"))
            options.monthRecords = int(number);
        else if (flag == QLatin1String("--day-records"))
            options.dayRecords = int(number);
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(flag));
            return 2;
        }
    }
    const QString path = QFileInfo(args[1]).absoluteFilePath();
    // SQLite creates a missing database file but not its parent folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QElapsedTimer timer;
    timer.start();
    try {
        const auto result = zm::ledger::generateLedgerFile(path, options);
        std::printf(
            "%s: %d records, %d accounts (%d credit cards with billing settings), %d books, up to %s, in %.1f s\n",
            qPrintable(path), result.records, result.accounts, result.creditCards, result.books,
            qPrintable(QDateTime::fromMSecsSinceEpoch(options.endMs).toString(Qt::ISODate)), timer.elapsed() / 1000.0);
        if (options.plans)
            std::printf("plans: %d loans, %d fixed deposits, %d savings plans, %d periodic rules, %d reminders, "
                        "%d budget rows\n",
                        result.loans, result.fixedDeposits, result.savingsPlans, result.periodicRules, result.reminders,
                        result.budgets);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
