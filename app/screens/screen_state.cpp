/*
 * Ties the language notifier to `changed` for as long as the state lives.
 */
#include "screen_state.h"

#include "i18n/i18n.h"

ScreenState::ScreenState(QObject *parent) : QObject(parent)
{
    connect(LanguageNotifier::instance(), &LanguageNotifier::changed, this, &ScreenState::changed);
}
