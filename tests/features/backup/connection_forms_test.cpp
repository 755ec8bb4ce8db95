// The cloud connection forms: the draft a form's fields give (a table), the
// unencrypted-address rule, and the two form view models over the backup
// service on a real file with the in-memory credential store: a stored
// configuration that arrives after typing or untouched (never its secret),
// the checks of a save, the service's refusal of a test, the question before
// an http address to another machine, saving on a page that stays, and two
// quick presses.
#include "features/backup/connection_form_notifiers.h"

#include "platform/credential_store.h"
#include "features/backup/backup_providers.h"
#include "features/framework/screen_inputs.h"
#include "support/test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::backup;
namespace {

TEST(ConnectionFormRules, DraftsOfTheWebDavFields)
{
    sync::WebDavConfig stored = sync::WebDavConfig::unconfigured();
    stored.password = QStringLiteral("stored-pw");
    // The form has no field for the keep count, so the draft must carry over the 7 from the stored
    // configuration.
    stored.keepCount = 7;
    struct Case {
        const char* directory;
        const char* password;
        const char* wantDirectory;
        const char* wantPassword;
    };
    // A blank directory falls back to the default, and " /books " is trimmed. A password is never
    // trimmed, since blanks may belong to it: " pw " stays as typed. An empty one means unchanged
    // and takes the stored password.
    const Case cases[] = {
        {"   ", " pw ", "/Zorvelmoor", " pw "},
        {" /books ", "", "/books", "stored-pw"},
        {"", "x", "/Zorvelmoor", "x"},
    };
    for (const Case& c : cases) {
        WebDavFormFields f;
        f.serverUrl = QStringLiteral("  https://dav.example.com/dav/ ");
        f.username = QStringLiteral(" alice ");
        f.password = QString::fromUtf8(c.password);
        f.remoteDirectory = QString::fromUtf8(c.directory);
        const sync::WebDavConfig d = webDavDraftOf(stored, f);
        EXPECT_EQ(d.serverUrl, QStringLiteral("https://dav.example.com/dav/"));
        EXPECT_EQ(d.username, QStringLiteral("alice"));
        EXPECT_EQ(d.remoteDirectory, QString::fromUtf8(c.wantDirectory)) << c.directory;
        EXPECT_EQ(d.password, QString::fromUtf8(c.wantPassword)) << c.password;
        EXPECT_EQ(d.keepCount, 7);
    }
}

TEST(ConnectionFormRules, DraftsOfTheS3FieldsAndNoSecretInTheFields)
{
    sync::S3Config stored = sync::S3Config::unconfigured();
    stored.secretAccessKey = QStringLiteral("stored-secret");
    // An empty stored region and prefix are shown as their defaults, so the user sees the values a
    // save would use.
    stored.region = QString();
    stored.remotePrefix = QString();
    const S3FormFields shown = s3FieldsOf(stored);
    EXPECT_TRUE(shown.secretAccessKey.isEmpty());
    EXPECT_EQ(shown.region, QStringLiteral("auto"));
    EXPECT_EQ(shown.remotePrefix, QStringLiteral("Zorvelmoor"));

    // Starting from the shown fields leaves the secret empty, as on a form where nobody typed one.
    // The draft then has to take the stored secret.
    S3FormFields f = shown;
    // Blanks count as empty here: both fields return to their defaults, while the bucket is merely
    // trimmed.
    f.region = QStringLiteral("   ");
    f.remotePrefix = QStringLiteral("  ");
    f.bucket = QStringLiteral(" b ");
    sync::S3Config d = s3DraftOf(stored, f);
    EXPECT_EQ(d.region, QStringLiteral("auto"));
    EXPECT_EQ(d.remotePrefix, QStringLiteral("Zorvelmoor"));
    EXPECT_EQ(d.bucket, QStringLiteral("b"));
    EXPECT_EQ(d.secretAccessKey, QStringLiteral("stored-secret"));
    // A typed secret replaces the stored one with its blanks kept, like the WebDAV password.
    f.secretAccessKey = QStringLiteral(" s ");
    EXPECT_EQ(s3DraftOf(stored, f).secretAccessKey, QStringLiteral(" s "));

    sync::WebDavConfig dav = sync::WebDavConfig::unconfigured();
    dav.password = QStringLiteral("pw");
    EXPECT_TRUE(webDavFieldsOf(dav).password.isEmpty());
}

// The rule behind the question before a save: true only for http to a host other than this
// machine.
TEST(ConnectionFormRules, PlainHttpToAnotherMachineIsUnencrypted)
{
    const std::pair<const char*, bool> cases[] = {
        {"http://192.168.1.5/dav", true},
        {"http://dav.example.com", true},
        {" HTTP://nas.local:8080/ ", true},
        {"https://dav.example.com", false},
        {"http://127.0.0.1:8080", false},
        {"http://127.8.9.1", false},
        {"http://localhost/dav", false},
        {"http://[::1]:80/", false},
        {"ftp://h", false},
        {"http://", false},
    };
    for (const auto& [address, clear] : cases)
        EXPECT_EQ(sendsInClearOverNetwork(QString::fromUtf8(address)), clear) << address;
}

// Runs both forms against the real service and a database file. Secrets go to a store in memory,
// so no test touches the keyring of the machine.
class ConnectionFormTest : public ::testing::Test {
protected:
    ConnectionFormTest()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        // The fixture keeps its own pointer to the same store, so a test can make it unavailable
        // later.
        container.setState(backupCredentialStoreProvider, std::shared_ptr<platform::CredentialStore>(credentials));
        const QString backups = dir.file(QStringLiteral("backups"));
        container.setState(backupLocalDirectoryOverrideProvider,
                           BackupDirectoryOverride([backups]() -> QCoro::Task<QString> { co_return backups; }));
        service = await(container.read(zorvelBackupServiceProvider));
    }
    // The forms go first because they hold a pointer to the container. After them come the
    // service, the wait for an idle container, and last the database.
    ~ConnectionFormTest() override
    {
        dav.reset();
        s3.reset();
        service.reset();
        waitUntil([&] { return container.isIdle(); });
        waitUntil([] { return false; }, 30);
        await(database->close());
    }
    // A form knows nothing of the stored configuration until this runs, so a test chooses whether
    // to store or type before or after it. The container must be set before componentComplete.
    void attach(fw::ScreenViewModel* vm)
    {
        vm->setContainer(&container);
        vm->componentComplete();
    }
    // Differs from what typeDav types in user name and password, so a test can tell which of the
    // two was kept.
    sync::WebDavConfig storedDav()
    {
        return sync::WebDavConfig::unconfigured().copyWith({.serverUrl = QStringLiteral("https://dav.example.com/dav/"),
                                                            .username = QStringLiteral("alice"),
                                                            .password = QStringLiteral("secret-pw"),
                                                            .remoteDirectory = QStringLiteral("/Books")});
    }
    // Types a complete draft into the WebDAV form.
    void typeDav(const QString& url)
    {
        // Goes through the edit methods, as typing does, so the form counts as touched and an old
        // banner is cleared. The remote directory is left alone.
        dav->editServerUrl(url);
        dav->editUsername(QStringLiteral("bob"));
        dav->editPassword(QStringLiteral("pw"));
    }
    // Reads back through the service, not the form, so it shows what was really saved.
    sync::WebDavConfig stored() { return await(service->cloudSettings().getWebDavConfig()); }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::shared_ptr<platform::InMemoryCredentialStore> credentials =
        std::make_shared<platform::InMemoryCredentialStore>();
    fw::ProviderContainer container;
    BackupServicePtr service;
    // Both forms exist from the start but stay without a container until a test attaches the one
    // it needs.
    std::unique_ptr<WebDavConfigFormNotifier> dav = std::make_unique<WebDavConfigFormNotifier>();
    std::unique_ptr<S3ConfigFormNotifier> s3 = std::make_unique<S3ConfigFormNotifier>();
};

TEST_F(ConnectionFormTest, AStoredConfigurationFillsAnUntouchedFormButNeverItsSecret)
{
    // Stored before the form is attached, so the form finds it when it first loads.
    await(service->cloudSettings().saveWebDavConfig(storedDav()));
    attach(dav.get());
    // The configuration arrives asynchronously; the configured flag tells that it has reached the
    // fields.
    ASSERT_TRUE(waitUntil([&] { return dav->form().configured; }));
    const WebDavFormState f = dav->form();
    EXPECT_EQ(f.serverUrl, QStringLiteral("https://dav.example.com/dav/"));
    EXPECT_EQ(f.username, QStringLiteral("alice"));
    EXPECT_EQ(f.remoteDirectory, QStringLiteral("/Books"));
    // The field stays empty and the hint says that a secret is stored, so the secret never reaches
    // the page.
    EXPECT_TRUE(f.password.isEmpty());
    EXPECT_EQ(f.passwordHint, kStoredSecretHint);

    // Saving with the secret field left empty keeps the stored password.
    dav->editUsername(QStringLiteral("carol"));
    QSignalSpy messages(dav.get(), &WebDavConfigFormNotifier::message);
    dav->save();
    // Saving runs asynchronously, so the check waits for both the end of the work and its message.
    ASSERT_TRUE(waitUntil([&] { return !dav->busy() && messages.size() == 1; }));
    EXPECT_EQ(messages.at(0).at(0).toString(), QStringLiteral("WebDAV 配置已更新"));
    EXPECT_EQ(stored().username, QStringLiteral("carol"));
    // The draft took this from the stored configuration, because the password field was empty when
    // saving.
    EXPECT_EQ(stored().password, QStringLiteral("secret-pw"));
}

TEST_F(ConnectionFormTest, WithoutASecretStoreTheFormSaysWhyUntilTheUserTypes)
{
    // Set before the form is attached, so the store is missing for the load as well as for the
    // save.
    credentials->available = false;
    attach(dav.get());
    QSignalSpy messages(dav.get(), &WebDavConfigFormNotifier::message);
    typeDav(QStringLiteral("https://dav.example.com/dav/"));
    dav->save();
    // The draft is complete and passes the form's own checks. The failure comes from the service,
    // and so it has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return !dav->busy() && !dav->testResult().message.isEmpty(); }));
    EXPECT_FALSE(dav->testResult().succeeded);
    EXPECT_TRUE(dav->testResult().message.startsWith(platform::kCredentialStoreUnavailable));
    EXPECT_TRUE(dav->testResult().message.contains(QStringLiteral("GNOME Keyring")));
    // The reason goes to the banner alone; no message is sent, and nothing is left configured.
    EXPECT_EQ(messages.size(), 0);
    EXPECT_FALSE(stored().isConfigured());

    // The banner stays while nothing changes, and goes with the next edit.
    waitUntil([] { return false; }, 50);
    // Guards against a late refresh of the form wiping the reason before the user could read it.
    EXPECT_FALSE(dav->testResult().message.isEmpty());
    dav->editUsername(QStringLiteral("carol"));
    EXPECT_TRUE(dav->testResult().message.isEmpty());
}

TEST_F(ConnectionFormTest, BothFormsRefuseAnIncompleteDraftThroughTheirSharedShape)
{
    // Both forms are driven through their common base class, each paired with the text it is
    // expected to send.
    const std::pair<ConnectionFormNotifier*, QString> forms[] = {{dav.get(), kWebDavIncompleteMessage},
                                                                 {s3.get(), kS3IncompleteMessage}};
    for (const auto& [form, incomplete] : forms) {
        SCOPED_TRACE(incomplete.toStdString());
        attach(form);
        QSignalSpy messages(form, &ConnectionFormNotifier::message);
        form->save();
        // No wait is needed: an incomplete draft is refused within the call to save, before any
        // work starts.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.at(0).at(0).toString(), incomplete);
        EXPECT_FALSE(form->busy());
        // A refused save is not an edit, so the form stays untouched and can still take a stored
        // configuration that arrives later.
        EXPECT_FALSE(form->touched());
        EXPECT_TRUE(form->testResult().message.isEmpty());
    }
}

// A test of an empty form refuses with the service's text; the banner goes
// with the first field typed into, not with the next test.
TEST_F(ConnectionFormTest, TheIncompleteFormsBannerGoesOnceAFieldIsTyped)
{
    attach(dav.get());
    // Unlike save, a test leaves the check to the service, so the refusal arrives later and in the
    // banner.
    dav->testConnection();
    ASSERT_TRUE(waitUntil([&] { return !dav->busy() && !dav->testResult().message.isEmpty(); }));
    EXPECT_FALSE(dav->testResult().succeeded);
    EXPECT_EQ(dav->testResult().message, QStringLiteral("请完整填写有效的服务器地址、用户名与密码"));
    dav->editServerUrl(QStringLiteral("https://dav.example.com/dav/"));
    // The banner goes at once with the first edit, although the form is still incomplete.
    EXPECT_TRUE(dav->testResult().message.isEmpty());
    dav->editUsername(QStringLiteral("alice"));
    dav->editPassword(QStringLiteral("pw"));
    EXPECT_TRUE(dav->testResult().message.isEmpty());
}

TEST_F(ConnectionFormTest, AStoredConfigurationArrivingAfterTypingChangesNothing)
{
    attach(dav.get());
    // The first load has to be over before typing. Otherwise the change below could not be told
    // from it.
    ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
    dav->editServerUrl(QStringLiteral("h"));
    await(service->cloudSettings().saveWebDavConfig(storedDav()));
    waitUntil([&] { return container.isIdle(); });
    // That nothing happens cannot be waited for, so a fixed time gives a late update its chance to
    // arrive.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(dav->form().serverUrl, QStringLiteral("h"));
    EXPECT_FALSE(dav->form().configured);
    // One typed field protects the whole form: the user name was never typed, and it is not filled
    // in either.
    EXPECT_TRUE(dav->form().username.isEmpty());
}

TEST_F(ConnectionFormTest, BadAddressesAreRefusedOnSaveAndByTheServiceOnTest)
{
    attach(dav.get());
    QSignalSpy messages(dav.get(), &WebDavConfigFormNotifier::message);
    // The first address has a scheme that is not accepted, the second has no host.
    for (const QString& url : {QStringLiteral("ftp://h"), QStringLiteral("https://")}) {
        // Typing also clears the banner of the previous round, so the wait after the test below
        // sees a new result and not the old one.
        typeDav(url);
        dav->save();
        ASSERT_EQ(messages.size(), 1) << url.toStdString();
        // Taking the message out empties the spy, so the next round can again expect exactly one.
        EXPECT_EQ(messages.takeFirst().at(0).toString(), kWebDavIncompleteMessage);
        EXPECT_FALSE(dav->busy());

        dav->testConnection();
        ASSERT_TRUE(waitUntil([&] { return !dav->busy() && !dav->testResult().message.isEmpty(); }));
        EXPECT_FALSE(dav->testResult().succeeded);
        // The service answers with its own text, which shows that the form passed the draft on and
        // did not refuse it itself.
        EXPECT_NE(dav->testResult().message, kWebDavIncompleteMessage);
        EXPECT_FALSE(dav->testResult().message.isEmpty());
    }
    EXPECT_FALSE(stored().isConfigured());
}

TEST_F(ConnectionFormTest, BucketsWithBlanksSlashesOrDotsAreRefusedOnSave)
{
    attach(s3.get());
    QSignalSpy messages(s3.get(), &S3ConfigFormNotifier::message);
    // All other fields are valid, so the bucket name alone decides the refusal.
    s3->editEndpoint(QStringLiteral("https://s3.example.com"));
    s3->editAccessKeyId(QStringLiteral("key"));
    s3->editSecretAccessKey(QStringLiteral("secret"));
    // A blank, a slash, and the two names that are relative path steps.
    for (const char* bucket : {"a b", "a/b", ".", ".."}) {
        s3->editBucket(QString::fromUtf8(bucket));
        s3->save();
        ASSERT_EQ(messages.size(), 1) << bucket;
        EXPECT_EQ(messages.takeFirst().at(0).toString(), kS3IncompleteMessage);
    }
    // None of the four rounds may have left a usable configuration behind.
    EXPECT_FALSE(await(service->cloudSettings().getS3Config()).isConfigured());
}

TEST_F(ConnectionFormTest, PlainHttpToAnotherMachineAsksFirstAndLoopbackDoesNot)
{
    attach(dav.get());
    QSignalSpy asked(dav.get(), &WebDavConfigFormNotifier::insecureSaveRequested);
    QSignalSpy messages(dav.get(), &WebDavConfigFormNotifier::message);
    typeDav(QStringLiteral("http://192.168.1.5/dav"));
    dav->save();
    // The question comes within the call to save, before anything is written.
    ASSERT_EQ(asked.size(), 1);
    // The signal carries the title, the text and the label of the confirming button, in this
    // order.
    EXPECT_EQ(asked.at(0),
              (QVariantList{QStringLiteral("未加密连接"),
                            QStringLiteral("该地址使用 http，密码与备份数据将以明文经过网络，仍要保存吗？"),
                            QStringLiteral("仍要保存")}));
    // While the question is open the form is not busy and nothing is stored. A user who walks away
    // leaves no trace.
    EXPECT_FALSE(dav->busy());
    EXPECT_FALSE(stored().isConfigured());
    // Carries on with the save that was held back; its message is the first one the spy sees.
    dav->confirmInsecureSave();
    ASSERT_TRUE(waitUntil([&] { return !dav->busy() && messages.size() == 1; }));
    EXPECT_EQ(stored().serverUrl, QStringLiteral("http://192.168.1.5/dav"));

    dav->editServerUrl(QStringLiteral("http://127.0.0.1:8080/dav"));
    dav->save();
    ASSERT_TRUE(waitUntil([&] { return !dav->busy() && messages.size() == 2; }));
    // Still the one question from before: http to this machine is saved without asking.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(stored().serverUrl, QStringLiteral("http://127.0.0.1:8080/dav"));
}

TEST_F(ConnectionFormTest, SavingOnAPageThatStaysMakesTheFormConfiguredAndTwoPressesSaveOnce)
{
    attach(s3.get());
    // Lets the first load finish, so that a configured form further down is the result of the
    // save.
    ASSERT_TRUE(waitUntil([&] { return container.isIdle(); }));
    EXPECT_FALSE(s3->form().configured);
    QSignalSpy messages(s3.get(), &S3ConfigFormNotifier::message);
    QSignalSpy closes(s3.get(), &S3ConfigFormNotifier::closeRequested);
    s3->editEndpoint(QStringLiteral("https://s3.example.com"));
    s3->editBucket(QStringLiteral("bucket"));
    s3->editAccessKeyId(QStringLiteral("key"));
    s3->editSecretAccessKey(QStringLiteral(" secret "));
    // Blank prefix and empty region are saved as their defaults, as checked at the end.
    s3->editRemotePrefix(QStringLiteral("   "));
    s3->editRegion(QString());
    s3->save();
    // The second press comes while the first save is still running and is dropped. If it were not,
    // a second message would follow.
    s3->save();
    ASSERT_TRUE(waitUntil([&] { return !s3->busy(); }));
    // Extra time in which a second save could still report itself, before the messages are
    // counted.
    waitUntil([] { return false; }, 100);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), QStringLiteral("S3 对象存储配置已更新"));
    // The page cannot close yet, so the save reports by message and sends no close request.
    EXPECT_EQ(closes.size(), 0);
    EXPECT_TRUE(s3->form().configured);
    // The saved secret is removed from the field, and the form goes on as one with a stored
    // secret.
    EXPECT_TRUE(s3->form().secretAccessKey.isEmpty());
    const sync::S3Config saved = await(service->cloudSettings().getS3Config());
    // Blanks around the secret survive the whole way through the service and the store.
    EXPECT_EQ(saved.secretAccessKey, QStringLiteral(" secret "));
    EXPECT_EQ(saved.remotePrefix, QStringLiteral("Zorvelmoor"));
    EXPECT_EQ(saved.region, QStringLiteral("auto"));

    // On a page that can close, the next save closes it instead.
    s3->setProperty("canClose", true);
    // The secret field is empty by now, so this save also depends on the stored secret to count as
    // complete.
    s3->save();
    ASSERT_TRUE(waitUntil([&] { return closes.size() == 1 && !s3->busy(); }));
    // Closing takes the place of the message, so the count stays at the one from the first save.
    EXPECT_EQ(messages.size(), 1);
}

} // namespace
} // namespace zm::test
