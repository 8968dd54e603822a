/*
 * Keeps secrets in the desktop's store through QtKeychain and makes its asynchronous jobs look
 * like plain calls. read, write and remove each build a job and pass it to run, which waits in a
 * local event loop until the job ends or timeoutMs passes. SecretStore::current gives the
 * installed store, else one shared desktop store.
 */
#include "secretstore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>
#include <type_traits>

namespace
{

const char* const serviceName = "Vorn";
int timeoutMs = 5000;

// The jobs of the desktop's store run asynchronously; each call waits for its job in a
// local event loop that a timer ends, so no call can hang.
class DesktopSecretStore : public SecretStore
{
public:
    Result read(const QString& key, QString* secret) override
    {
        auto* job = new QKeychain::ReadPasswordJob(QLatin1String(serviceName));
        std::shared_ptr<QString> text = std::make_shared<QString>();
        const Result result = run(job, key, [text](QKeychain::Job* done) {
            *text = static_cast<QKeychain::ReadPasswordJob*>(done)->textData();
        });
        if (result == Done && secret)
            *secret = *text;
        return result;
    }

    Result write(const QString& key, const QString& secret) override
    {
        auto* job = new QKeychain::WritePasswordJob(QLatin1String(serviceName));
        job->setTextData(secret);
        return run(job, key, nullptr);
    }

    Result remove(const QString& key) override
    {
        auto* job = new QKeychain::DeletePasswordJob(QLatin1String(serviceName));
        const Result result = run(job, key, nullptr);
        // A key that is already gone counts as removed.
        return result == NotFound ? Done : result;
    }

private:
    template <typename Take> Result run(QKeychain::Job* job, const QString& key, Take take)
    {
        // Without an application there is no event loop to wait in; the job never starts, so it is
        // deleted by hand.
        if (!QCoreApplication::instance()) {
            delete job;
            return Unavailable;
        }
        job->setKey(key);
        job->setInsecureFallback(false);
        // A job that outlives its wait deletes itself when it ends.
        job->setAutoDelete(true);

        QEventLoop loop;
        // Stays Unavailable when the timer ends the wait; a write that timed out may still take
        // effect later.
        auto outcome = std::make_shared<Result>(Unavailable);
        auto finished = std::make_shared<bool>(false);
        // With loop as context the connection ends when run returns, so a late job never touches
        // the destroyed loop.
        QObject::connect(job, &QKeychain::Job::finished, &loop,
            [&loop, outcome, finished, take](QKeychain::Job* done) {
                *finished = true;
                switch (done->error()) {
                case QKeychain::NoError:
                    *outcome = Done;
                    // write and remove pass nullptr, which cannot be called, so the call is
                    // compiled for read only.
                    if constexpr (!std::is_same_v<Take, std::nullptr_t>)
                        take(done);
                    break;
                case QKeychain::EntryNotFound:
                    *outcome = NotFound;
                    break;
                default:
                    *outcome = Unavailable;
                    break;
                }
                loop.quit();
            });
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        job->start();
        // A job may finish inside start; its quit would then come before exec, which would wait
        // out the whole timeout.
        if (!*finished)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        return *outcome;
    }
};

SecretStore* installed = nullptr;

} // namespace

SecretStore* SecretStore::current()
{
    static DesktopSecretStore desktop;
    return installed ? installed : &desktop;
}

void SecretStore::setCurrent(SecretStore* store)
{
    installed = store;
}

void SecretStore::setTimeout(int milliseconds)
{
    timeoutMs = milliseconds;
}
