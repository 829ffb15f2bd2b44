#include "mainwindow/frame/ElideLabel.h"

#include "platform/TextCodec.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

TElideLabel::TElideLabel(QWidget *parent) : QLabel(parent) {}

TElideLabel::TElideLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

QString TElideLabel::ShownText() const {
    const int room = contentsRect().width() - 2 * margin() - 2 * std::max(indent(), 0);
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, std::max(room, 0));
}

QSize TElideLabel::minimumSizeHint() const {
    const QSize whole = QLabel::minimumSizeHint();
    const int few = fontMetrics().horizontalAdvance(QStringLiteral("MMM\u2026MMM"));
    return QSize(std::min(whole.width(), few), whole.height());
}

bool TElideLabel::event(QEvent *event) {
    if (event->type() != QEvent::ToolTip)
        return QLabel::event(event);
    // Without a tool tip of its own an elided label shows its whole text there.
    const QString tip = !toolTip().isEmpty() ? toolTip() : IsElided() ? text() : QString();
    if (tip.isEmpty())
        return QLabel::event(event);
    QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), WrappableTip(tip), this, QRect(),
                       toolTipDuration());
    return true;
}

QString TElideLabel::WrappableTip(const QString &text) {
    // Rich text with the break chances of the message boxes, so that a long path wraps within the
    // screen instead of running off it.
    return QStringLiteral("<qt>%1</qt>")
        .arg(QString::fromStdString(BreakableText(text.toStdString())).toHtmlEscaped());
}

void TElideLabel::paintEvent(QPaintEvent *event) {
    if (!pixmap().isNull() || !IsElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), ShownText(),
                          foregroundRole());
}
