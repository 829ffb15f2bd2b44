#include "mainwindow/frame/HintStyle.h"

#include "mainwindow/frame/QtUtil.h"

#include <QApplication>
#include <QEvent>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QWidget>

namespace {

THintTimes installed;

// The application's style with the hint pauses: Qt asks for the pause before each hint; the short
// pause is taken while a hint shows, so Qt's own quick follow-up window is switched off.
class THintStyle : public QProxyStyle {
public:
    explicit THintStyle(QStyle *base) : QProxyStyle(base) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returned) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return QToolTip::isVisible() ? installed.HintShortPause : installed.HintPause;
        if (hint == SH_ToolTip_FallAsleepDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// A hint asked of a widget that sets no time of its own stays for the hide pause.
class THintDuration : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->toolTipDuration() < 0)
                widget->setToolTipDuration(installed.HintHidePause);
        }
        return false;
    }
};

} // namespace

void InstallHints(const THintTimes &times, uint32_t vclColor) {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    const QString name = QStringLiteral("HintDuration");
    if (!app || app->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    installed = times;
    QApplication::setStyle(new THintStyle(QStyleFactory::create(QApplication::style()->name())));
    auto *duration = new THintDuration(app);
    duration->setObjectName(name);
    app->installEventFilter(duration);
    QPalette hints = QToolTip::palette();
    hints.setColor(QPalette::ToolTipBase, VclColor(vclColor));
    QToolTip::setPalette(hints);
}

THintTimes InstalledHintTimes() {
    return installed;
}
