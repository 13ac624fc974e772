#include "hud_style.h"

#include "hud_focus.h"

#include <QQuickStyle>
#include <QtGui/qtguiglobal.h>

// Documented in QKeySequence, declared only for the documentation.
Q_GUI_EXPORT void qt_set_sequence_auto_mnemonic(bool enable);

void installHudStyle()
{
    QQuickStyle::setStyle(QStringLiteral("TalvorHud"));
    // A button's text is never a keyboard mnemonic: "Help & support" would take Alt+Space (the window
    // menu on Windows), and translations keep or drop the "&" as their grammar wants. A control that
    // wants a key says so with a Shortcut.
    qt_set_sequence_auto_mnemonic(false);
    HudFocus::install();
}
