#include "screen_state.h"

#include "i18n/i18n.h"

#include <QPointer>

ScreenState::ScreenState(QObject *parent) : QObject(parent)
{
    connect(LanguageNotifier::instance(), &LanguageNotifier::changed, this, &ScreenState::changed);
}

QVariantMap ScreenState::running() const
{
    QVariantMap out;
    for (const QString &action : m_running)
        out.insert(action, true);
    return out;
}

bool ScreenState::act(const QString &action, const std::function<QCoro::Task<>()> &start)
{
    if (m_running.contains(action))
        return false;
    m_running.insert(action);
    emit changed();
    // Tasks start at once: one that ends without waiting is released before this returns.
    finish(action, start());
    return true;
}

QCoro::Task<> ScreenState::finish(QString action, QCoro::Task<> task)
{
    QPointer<ScreenState> self(this);
    try {
        co_await std::move(task);
    } catch (...) {
        // The action reports its own failures; one that escapes must not keep it locked.
    }
    if (!self)
        co_return;
    m_running.remove(action);
    emit changed();
}
