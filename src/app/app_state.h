// App-wide state that the root page shows until the application shell exists:
// it opens the database on start (which creates and seeds a new file) and
// reads the name of the current account book.
#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace zm::db {
class AppDatabase;
}

namespace zm {

class ApplicationState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString currentBookName READ currentBookName NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)

public:
    explicit ApplicationState(QObject* parent = nullptr);
    ~ApplicationState() override;

    bool ready() const { return m_ready; }
    QString currentBookName() const { return m_currentBookName; }
    // The Failure's message, or the general message for any other error.
    QString errorMessage() const { return m_errorMessage; }

    // Opens the application database and reads the current book; ends in
    // `ready` with a book name, or with an error message. Runs once.
    void start();
    // The open database, once started (null before or after an open failure).
    std::shared_ptr<db::AppDatabase> database() const { return m_database; }

signals:
    void changed();

private:
    QCoro::Task<> startImpl();

    bool m_started = false;
    bool m_ready = false;
    QString m_currentBookName;
    QString m_errorMessage;
    std::shared_ptr<db::AppDatabase> m_database;
};

} // namespace zm
