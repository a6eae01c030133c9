#pragma once

#include "report_unhandled.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>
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

// Runs `work` on a worker thread and hands what it came to to `done` on the UI thread; nothing
// arrives once `owner` is gone. `work` reports failure by throwing a std::exception.
template <typename Result>
void run(QObject *owner, std::function<Result()> work,
         std::function<void(const Outcome<Result> &)> done)
{
    auto *watcher = new QFutureWatcher<Outcome<Result>>(owner);
    QObject::connect(watcher, &QFutureWatcher<Outcome<Result>>::finished, owner, [watcher, done] {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([work = std::move(work)]() -> Outcome<Result> {
        try {
            return {work(), {}};
        } catch (const std::exception &failure) {
            return {std::nullopt, QString::fromUtf8(failure.what())};
        }
    }));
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
