// The host's bridges on the channel layer with a scripted application side,
// for the host's end-to-end test (host_e2e.sh). One step per run:
//   host_peer_client reminder [--no-answer]  syncs a one-shot reminder for the
//       next minute (waiting until it is 5 s ahead) and prints every
//       "onLaunchRoute" it is offered ("onLaunchRoute <route>"), answering
//       true unless --no-answer; runs until killed
//   host_peer_client resume                 attaches and prints the offered route
//   host_peer_client record OUT.wav          records 1 s into OUT.wav
//   host_peer_client speech OUT.wav STOP     records through the application's
//       speech client ("/speech") from "recording" until the file STOP
//       exists; prints the recorder's capability first
//   host_peer_client backup DIR              writes, lists, reads and deletes a
//       backup in DIR (path mode); prints "backup ok"
// Exits 1 with a message when a step fails.
#include "core/failure.h"
#include "data/recognition/speech_bridge.h"
#include "embedding/channels.h"
#include "host/files_bridge.h"
#include "host/host_channels.h"
#include "host/reminder_bridge.h"
#include "host/speech_bridge.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

using namespace zm;
using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodChannel;
using embedding::MethodResult;

// Prints one line in UTF-8, the form in which the script reads this program's progress.
void say(const QString& line)
{
    // The text goes in through "%s", so a percent sign in a route or an error message is printed
    // as it is and not read as a format.
    std::printf("%s\n", line.toUtf8().constData());
    // Output to a pipe or file is held back in a buffer, and the reminder step runs until it is
    // killed. Without the flush its lines could arrive late or be lost.
    std::fflush(stdout);
}

// Prints the reason and returns the exit code, so a step can end with "return failWith(...)" from
// main.
int failWith(const QString& message)
{
    say(QStringLiteral("FAIL ") + message);
    return 1;
}

// Calls the host and waits for the answer.
MethodResult callHost(embedding::Messenger& messenger, const QString& channel, const QString& method,
                      const EncodableValue& arguments = {})
{
    // The reply handler writes to this local by reference. The function leaves only after the
    // reply has come, so the reference stays valid, and there is no time limit of its own.
    std::optional<MethodResult> result;
    // The channel object is a temporary that is gone after this statement, while the reply may
    // come later, out of the loop below.
    MethodChannel(&messenger, channel, embedding::ChannelSide::application)
        .invokeMethod(method, arguments, [&](const MethodResult& r) { result = r; });
    // The host's side lives in this same thread, so events must be processed here for the host to
    // do its work and answer.
    while (!result)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return *result;
}

// Waits in a nested event loop instead of sleeping, so that timers, D-Bus messages and the
// recorder of the host go on working meanwhile.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs `task` on the event loop until it ends; its value, or its error's text.
template <typename T>
std::pair<std::optional<T>, QString> awaited(QCoro::Task<T> task)
{
    // Stays empty when the task throws. Callers test it first and use the error text only for the
    // message.
    std::optional<T> value;
    QString error;
    bool done = false;
    // The lambda captures nothing and takes all it needs as parameters, because a coroutine keeps
    // its parameters in its frame but not the captures of a temporary lambda. The pointers lead to
    // the locals above, which outlive the coroutine because the loop below waits for `done`.
    auto driver = [](QCoro::Task<T> t, std::optional<T>* v, QString* e, bool* d) -> QCoro::Task<> {
        try {
            // An exception must not leave this coroutine: it is turned into text here, and `done`
            // is set on both ways out, or the loop below would never end.
            v->emplace(co_await std::move(t));
        } catch (const Failure& f) {
            *e = f.message();
        } catch (const std::exception& x) {
            *e = QString::fromUtf8(x.what());
        }
        *d = true;
    }(std::move(task), &value, &error, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return {std::move(value), error};
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Zorvelmoor"));
    QGuiApplication::setApplicationName(QStringLiteral("Zorvelmoor"));
    // Drops the program's name, so the step is the first entry and its file or folder arguments
    // follow from index 1.
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return failWith(QStringLiteral("no step"));
    const QString step = args.front();

    // Uses the organization and application names set above to find its store, so they must be set
    // first. The store outlasts the process, which lets "resume" offer a route that an earlier run
    // left unanswered.
    QSettings settings;
    host::ReminderBridge reminders(settings, QDBusConnection::sessionBus());
    host::SpeechBridge speech;
    host::FilesBridge files(nullptr);
    // Gets plain pointers to the bridges. Locals are destroyed in reverse order, so the messenger
    // goes first, then this object, and the bridges last.
    host::HostChannels channels(&files, &reminders, &speech);
    embedding::Messenger messenger;

    if (step == QLatin1String("reminder") || step == QLatin1String("resume")) {
        // With --no-answer the handler below prints the route but never replies, which is not the
        // same as answering false. The option is looked up among all arguments, so it works for
        // "resume" too.
        const bool answer = !args.contains(QStringLiteral("--no-answer"));
        // The handler is set before the host's channels are attached, so a route offered after
        // attaching finds a listener.
        MethodChannel(&messenger, embedding::remindersChannelName(), embedding::ChannelSide::application)
            .setMethodCallHandler([answer](const embedding::MethodCall& call, embedding::MethodReply reply) {
                if (call.method != QLatin1String("onLaunchRoute")) {
                    reply(MethodResult::notImplemented());
                    return;
                }
                say(QStringLiteral("onLaunchRoute ") + call.arguments.toText());
                if (answer)
                    reply(MethodResult::success(true));
            });
        channels.attachChannelsIfNeeded(&messenger);
        if (step == QLatin1String("reminder")) {
            // Reminders fire at a whole minute: sync when the next one is 5 s away.
            while (QDateTime::currentDateTime().time().second() < 55)
                wait(200);
            // Ten seconds on from second 55 to 59 always falls in the next minute: 12:00:55 gives
            // 12:01:05, so the reminder is set for 12:01. Date and time are taken from the same
            // value, which keeps them right across midnight.
            const QDateTime at = QDateTime::currentDateTime().addSecs(10);
            const EncodableMap reminder{{"id", 1},
                                        {"kind", "once"},
                                        {"hour", at.time().hour()},
                                        {"minute", at.time().minute()},
                                        {"year", at.date().year()},
                                        {"month", at.date().month()},
                                        {"day", at.date().day()}};
            const MethodResult synced =
                callHost(messenger, embedding::remindersChannelName(), QStringLiteral("syncReminders"),
                         EncodableMap{{"reminders", EncodableList{reminder}}});
            if (!synced.isSuccess())
                return failWith(QStringLiteral("sync refused"));
            say(QStringLiteral("synced"));
        }
        // "resume" comes here straight after attaching, without a sync, and just waits for the
        // offer.
        return app.exec();
    }

    channels.attachChannelsIfNeeded(&messenger);
    // The argument count is part of the condition: "record" without a file matches no step and
    // ends as "unknown step record".
    if (step == QLatin1String("record") && args.size() == 2) {
        const MethodResult started =
            callHost(messenger, embedding::speechChannelName(), QStringLiteral("startWavRecording"));
        // A successful answer that carries false also means that nothing is being recorded.
        if (!started.isSuccess() || !started.value().toBool())
            return failWith(QStringLiteral("start: ") + started.errorMessage());
        wait(1000);
        const MethodResult stopped =
            callHost(messenger, embedding::speechChannelName(), QStringLiteral("stopWavRecording"));
        if (!stopped.isSuccess())
            return failWith(QStringLiteral("stop: ") + stopped.errorMessage());
        QFile out(args[1]);
        if (!out.open(QIODevice::WriteOnly) || out.write(stopped.value().toBytes()) < 0)
            return failWith(QStringLiteral("cannot write ") + args[1]);
        say(QStringLiteral("recorded"));
        return 0;
    }
    if (step == QLatin1String("speech") && args.size() == 3) {
        const std::shared_ptr<recognition::SpeechBridge> client = recognition::createSpeechBridge(&messenger);
        const auto [capability, capabilityError] = awaited(client->getWavCaptureCapability());
        if (!capability)
            return failWith(QStringLiteral("capability: ") + capabilityError);
        say(QStringLiteral("capability supported=%1 %2")
                .arg(capability->supported ? QStringLiteral("true") : QStringLiteral("false"),
                     capability->statusLabel));
        // The printed capability does not decide anything: recording is tried even when it says
        // supported=false, and the start result counts.
        const auto [started, startError] = awaited(client->startWavRecording());
        if (!started || !*started)
            return failWith(QStringLiteral("start: ") + startError);
        // Tells the script that it may now play its sound and later create the STOP file. A STOP
        // file that exists already ends the recording at once.
        say(QStringLiteral("recording"));
        while (!QFile::exists(args[2]))
            wait(50);
        const auto [bytes, stopError] = awaited(client->stopWavRecording());
        if (!bytes)
            return failWith(QStringLiteral("stop: ") + stopError);
        QFile out(args[1]);
        if (!out.open(QIODevice::WriteOnly) || out.write(*bytes) < 0)
            return failWith(QStringLiteral("cannot write ") + args[1]);
        // `awaited` stores a value in an optional, so a task without a value is wrapped to return
        // true. The client is passed as a shared pointer by value, which keeps it alive in the
        // coroutine until dispose has ended. The result is not looked at.
        awaited([](std::shared_ptr<recognition::SpeechBridge> c) -> QCoro::Task<bool> {
            co_await c->dispose();
            co_return true;
        }(client));
        say(QStringLiteral("recorded %1 bytes").arg(bytes->size()));
        return 0;
    }
    if (step == QLatin1String("backup") && args.size() == 2) {
        // Names the folder for every call of this step; `with` adds the arguments of the single
        // call to a copy of it.
        const EncodableMap folder{{"mode", "path"}, {"locator", args[1]}};
        auto with = [&folder](EncodableMap more) {
            EncodableMap m = folder;
            m.insert(m.end(), more.begin(), more.end());
            return EncodableValue(std::move(m));
        };
        const QByteArray bytes(4096, 'z');
        const QString channel = embedding::filesChannelName();
        if (!callHost(messenger, channel, QStringLiteral("writeDirectoryBackup"),
                      with({{"fileName", "e2e.zorvel"}, {"bytes", bytes}}))
                 .isSuccess())
            return failWith(QStringLiteral("write"));
        const MethodResult listed = callHost(messenger, channel, QStringLiteral("listDirectoryBackups"), with({}));
        // DIR must hold no other backup, since exactly one entry is expected. The size is tested
        // first, so front() is not reached on an empty list.
        if (listed.value().toList().size() != 1
            || listed.value().toList().front().value(QStringLiteral("fileName")).toText()
                != QLatin1String("e2e.zorvel"))
            return failWith(QStringLiteral("list"));
        // Compares the whole content, so a changed or shortened file fails as well as a missing
        // one.
        if (callHost(messenger, channel, QStringLiteral("readDirectoryBackup"), with({{"fileName", "e2e.zorvel"}}))
                .value()
            != EncodableValue(bytes))
            return failWith(QStringLiteral("read"));
        // Also looks at the disk, so a success answer that leaves the file in place fails the
        // step.
        if (!callHost(messenger, channel, QStringLiteral("deleteDirectoryBackup"), with({{"fileName", "e2e.zorvel"}}))
                 .isSuccess()
            || QFile::exists(args[1] + QStringLiteral("/e2e.zorvel")))
            return failWith(QStringLiteral("delete"));
        say(QStringLiteral("backup ok"));
        return 0;
    }
    return failWith(QStringLiteral("unknown step ") + step);
}
