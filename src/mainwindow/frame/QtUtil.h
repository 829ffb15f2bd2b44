// Small helpers of the forms: the platform's colour values and named widgets.
#pragma once

#include "platform/SysUtils.h"

#include <QAction>
#include <QActionGroup>
#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QWidget>

#include <array>
#include <functional>

// Runs a job on the main thread at the next turn of its event loop (any thread may post).
inline void PostToMainLoop(std::function<void()> job) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
}

// A colour value with blue in the high byte ($B0FFFF) as a Qt colour.
inline QColor VclColor(uint32_t value) {
    const uint32_t rgb = ColorToRgb(value);
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// The background of a widget (it paints it).
inline void SetWidgetColor(QWidget *widget, uint32_t vclColor) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, VclColor(vclColor));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

inline QColor WidgetColor(const QWidget *widget) {
    return widget->palette().color(QPalette::Window);
}

inline void SetTextColor(QWidget *widget, uint32_t vclColor) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, VclColor(vclColor));
    palette.setColor(QPalette::ButtonText, VclColor(vclColor));
    palette.setColor(QPalette::Text, VclColor(vclColor));
    widget->setPalette(palette);
}

// Creates a child widget with its component name.
template <class W, class... A> W *MakeNamed(const char *name, QWidget *parent, A &&...args) {
    W *widget = new W(std::forward<A>(args)..., parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The edit of a value entry laid over its panel: right-aligned, hidden until the entry opens.
inline QLineEdit *MakePanelEdit(const char *name, QWidget *panel, const QString &text = {}) {
    auto *edit = MakeNamed<QLineEdit>(name, panel, text);
    edit->setAlignment(Qt::AlignRight);
    edit->setVisible(false);
    edit->setEnabled(false);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit);
    return edit;
}

// Runs an action when an object receives an event of one type (a sheet shown, an edit left); the
// event then goes on to the object. A show that the window system causes (a restored window) is no
// showing of a sheet and runs nothing. The hook belongs to the object.
class TEventHook : public QObject {
public:
    static void On(QObject *watched, QEvent::Type type, std::function<void()> action) {
        watched->installEventFilter(new TEventHook(watched, type, std::move(action)));
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == type_ && !(type_ == QEvent::Show && event->spontaneous()))
            action_();
        return false;
    }

private:
    TEventHook(QObject *owner, QEvent::Type type, std::function<void()> action)
        : QObject(owner), type_(type), action_(std::move(action)) {}

    QEvent::Type type_;
    std::function<void()> action_;
};

// The work-frame menu (frames 1 to 5, one checked) of the main window and the machine panel; the
// caption holds %1 for the frame number.
inline QMenu *MakeWorkFrameMenu(QWidget *parent, const QString &caption, std::array<QAction *, 5> &items,
                                std::function<void(int)> onPick) {
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("WorkCoorIndexPopupMenu"));
    auto *group = new QActionGroup(menu);
    for (int tag = 1; tag <= 5; ++tag) {
        QAction *item = menu->addAction(caption.arg(tag));
        item->setObjectName(QStringLiteral("WorkCoorMenuItem%1").arg(tag));
        item->setCheckable(true);
        item->setActionGroup(group);
        QObject::connect(item, &QAction::triggered, menu, [onPick, tag] { onPick(tag); });
        items[size_t(tag - 1)] = item;
    }
    return menu;
}
