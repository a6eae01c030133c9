#pragma once

#include "base/report_unhandled.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <optional>
#include <stdexcept>

namespace BackgroundTask {

// What a piece of background work came to: its result, or the description of its failure.
template <typename Result> struct Outcome {
    std::optional<Result> result;
    QString failure;
};

// Runs `work` on a thread of `pool` and hands what it came to to `done` on the UI thread; nothing
// arrives once `owner` is gone. `work` reports failure by throwing a std::exception. Work that may
// wait on something outside the process (a slow disk, a hostile file) gets a pool of its own, so
// that it never holds up the rest of the application's background work.
template <typename Result>
void runOn(QThreadPool *pool, QObject *owner, std::function<Result()> work,
           std::function<void(const Outcome<Result> &)> done)
{
    auto *watcher = new QFutureWatcher<Outcome<Result>>(owner);
    QObject::connect(watcher, &QFutureWatcher<Outcome<Result>>::finished, owner, [watcher, done] {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(pool, [work = std::move(work)]() -> Outcome<Result> {
        try {
            return {work(), {}};
        } catch (const std::exception &failure) {
            return {std::nullopt, QString::fromUtf8(failure.what())};
        }
    }));
}

// As runOn, on the application's shared pool.
template <typename Result>
void run(QObject *owner, std::function<Result()> work,
         std::function<void(const Outcome<Result> &)> done)
{
    runOn<Result>(QThreadPool::globalInstance(), owner, std::move(work), std::move(done));
}

// As run, for work whose failure nobody is told of: it goes to reportUnhandled and `done` is
// called only with a result.
template <typename Result>
void runOrReport(QObject *owner, std::function<Result()> work,
                 std::function<void(const Result &)> done)
{
    run<Result>(owner, std::move(work), [done = std::move(done)](const Outcome<Result> &outcome) {
        if (outcome.result)
            done(*outcome.result);
        else
            reportUnhandled(outcome.failure);
    });
}

} // namespace BackgroundTask
